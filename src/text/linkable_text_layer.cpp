/*
 * Makes text inside a text layer clickable. While a link is open, createChar gives each new
 * character a hidden white highlight and sprite handlers, and placeBlock adds the placed block's
 * characters to the newest link. Each frame, onUpdate runs updateLinks, where every COneLink
 * gathers its characters' flags. Hovering starts or ends the highlight pulse, and a click disables
 * all links and runs the action through the layer's LinkAction. clearText resets the characters
 * and drops the links.
 */
#include "text/linkable_text_layer.h"

#include <cmath>
#include <utility>

#include "display/display_renderer.h"
#include "display/layer.h"
#include "display/surface.h"
#include "display/tween/tween_registry.h"
#include "display/tween/typed_tween.h"

namespace velmora {

namespace {

// One leg of the highlight pulse in milliseconds, and the alpha it peaks at.
constexpr int kHighlightMillis = 500;
constexpr float kHighlightAlpha = 0.5f;

}  // namespace

// --- CLinkableOneChar ---

uint32_t CLinkableTextLayer::CLinkableOneChar::getDirtyFlags() const {
  // Changes to the highlight count as changes to the character, so a pulse alone marks the
  // character dirty.
  return CTextChar::getDirtyFlags() | (highlight_ ? highlight_->getDirtyFlags() : 0);
}

void CLinkableTextLayer::CLinkableOneChar::commitDirtyFlags() {
  CTextChar::commitDirtyFlags();
  if (highlight_) highlight_->commitDirtyFlags();
}

void CLinkableTextLayer::CLinkableOneChar::onUpdate(const CMatrix2D& world, float alpha,
                                                    uint32_t flags) {
  CTextChar::onUpdate(world, alpha, flags);
  if (highlight_) highlight_->update(world, alpha);
}

void CLinkableTextLayer::CLinkableOneChar::onDraw(const CMatrix2D& world, float alpha,
                                                  uint32_t flags) {
  // The character is drawn first and the highlight after it, so the highlight lies over the glyph.
  CTextChar::onDraw(world, alpha, flags);
  if (highlight_) highlight_->draw(world, alpha);
}

void CLinkableTextLayer::CLinkableOneChar::createHighlight(IDisplayRenderer& renderer, float width,
                                                           float height, float y) {
  // Rounded up so that a fractional advance is still covered: 12.3 by 20.0 gives a 13 by 20
  // surface.
  const auto w = static_cast<int32_t>(std::ceil(width));
  const auto h = static_cast<int32_t>(std::ceil(height));
  std::shared_ptr<ISurface> surface = renderer.createSurface();
  std::shared_ptr<ILayer> layer = renderer.createLayer();
  // A false result from create counts as success here; on any failure the character gets no
  // highlight and highlight_ stays empty.
  if (surface && layer && w > 0 && h > 0 && !surface->create(w, h, kSurfaceArgb32, false)) {
    surface->fill(0xFFFFFFFFu);
    layer->setSurface(std::move(surface));
    layer->setY(y);
    layer->setAlpha(0.0f);
    layer->setLayerMode(1);
    highlight_ = std::move(layer);
  }
  // Runs even when no highlight was made, so a link character stays clickable without one.
  installHandlers();
}

void CLinkableTextLayer::CLinkableOneChar::installHandlers() {
  const std::shared_ptr<ILayer>& sprite = getSprite();
  if (!sprite) return;
  // The sprite lives inside this character, so the handlers must not keep it alive.
  const std::weak_ptr<CTextChar> weak = shared_from_this();
  // Builds a handler that sets one bool member of this character through a member pointer, and
  // does nothing once the character is gone.
  const auto flag = [weak](bool CLinkableOneChar::*field, bool value) {
    return [weak, field, value]() {
      if (const std::shared_ptr<CTextChar> c = weak.lock())
        static_cast<CLinkableOneChar&>(*c).*field = value;
    };
  };
  sprite->setEventHandler(kEventClick, flag(&CLinkableOneChar::clicked_, true));
  sprite->setEventHandler(kEventRollover, flag(&CLinkableOneChar::hovered_, true));
  sprite->setEventHandler(kEventRollout, flag(&CLinkableOneChar::hovered_, false));
  for (int kind : {kEventClick, kEventRollover, kEventRollout}) sprite->setEventEnabled(kind, true);
}

void CLinkableTextLayer::CLinkableOneChar::reset() {
  clicked_ = false;
  hovered_ = false;
  // The tween is finished and dropped before the alpha is set, so the zero is the last value
  // written.
  finishHighlightTween();
  if (highlight_) highlight_->setAlpha(0.0f);
  if (const std::shared_ptr<ILayer>& sprite = getSprite()) {
    for (int kind : {kEventClick, kEventRollover, kEventRollout}) {
      sprite->setEventHandler(kind, nullptr);
      sprite->setEventEnabled(kind, false);
    }
  }
}

void CLinkableTextLayer::CLinkableOneChar::finishHighlightTween() {
  if (highlightTween_ < 0) return;
  if (const std::shared_ptr<ITween> tween = tweenRegistry().find(highlightTween_)) tween->finish();
  // Removed from the registry even when find found nothing, and the id is cleared so that a second
  // call returns at once.
  tweenRegistry().remove(highlightTween_);
  highlightTween_ = -1;
}

void CLinkableTextLayer::CLinkableOneChar::highlightOn() {
  // A character runs only one pulse: a running one is finished before a new one starts.
  finishHighlightTween();
  if (!highlight_) return;
  const std::weak_ptr<ILayer> weak = highlight_;
  auto tween = std::make_shared<TTween<float>>(
      [weak](float alpha) {
        if (const std::shared_ptr<ILayer> layer = weak.lock()) layer->setAlpha(alpha);
      },
      0.0, kHighlightAlpha, kHighlightMillis);
  // The pulse keeps going up and down until highlightOff sets a finite count.
  tween->setYoyos(-1);
  highlightTween_ = tweenRegistry().add(std::move(tween));
}

void CLinkableTextLayer::CLinkableOneChar::highlightOff() {
  if (highlightTween_ < 0) return;
  auto tween = std::dynamic_pointer_cast<TTween<float>>(tweenRegistry().find(highlightTween_));
  if (!tween) return;
  // Rising: one more turn brings it down; falling: this turn ends at 0.
  tween->setYoyos(tween->isReversed() ? 0 : 1);
}

// --- COneLink ---

void CLinkableTextLayer::COneLink::update(CLinkableTextLayer& owner) {
  // Every character's click flag is read and cleared in the same pass, so one click is acted on
  // only once.
  bool clicked = false;
  bool hovered = false;
  for (const auto& c : chars_) {
    clicked |= c->isClicked();
    hovered |= c->isHovered();
    c->clearClicked();
  }
  if (clicked) {
    // Disabling first removes all handlers and flags, so no further click reaches any link before
    // the action runs.
    owner.disableLinks();
    hovered_ = false;
    // The action may clear the layer (and so this link): run it from a copy.
    const CScriptBlock action = action_;
    owner.runLinkAction(action);
    return;
  }
  // Highlights change only on an edge: entering starts the pulse on every character of the link,
  // and leaving lets each pulse end.
  if (!hovered_ && hovered) {
    for (const auto& c : chars_) c->highlightOn();
  } else if (hovered_ && !hovered) {
    for (const auto& c : chars_) c->highlightOff();
  }
  hovered_ = hovered;
}

// --- CLinkableTextLayer ---

CLinkableTextLayer::CLinkableTextLayer(std::shared_ptr<CFontRenderer> fontRenderer,
                                       std::shared_ptr<IDisplayRenderer> graphicsRenderer)
    : CTextLayer(std::move(fontRenderer), std::move(graphicsRenderer)) {}

std::shared_ptr<IDisplayObject> CLinkableTextLayer::clone(bool copyState) const {
  // A copy shows the text; links stay with the layer that runs them.
  auto copy = std::make_shared<CLinkableTextLayer>(fontRenderer(), graphicsRenderer());
  if (copyState) copy->copyStateFrom(*this);
  copy->copyTextStateFrom(*this);
  copy->linkFlag_ = linkFlag_;
  return copy;
}

std::shared_ptr<CTextChar> CLinkableTextLayer::newChar(int index) {
  return std::make_shared<CLinkableOneChar>(index);
}

void CLinkableTextLayer::onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) {
  CTextLayer::onUpdate(world, alpha, flags);
  updateLinks();
}

void CLinkableTextLayer::updateLinks() {
  // A link action may clear the text and with it the list: walk a copy.
  const std::vector<std::shared_ptr<COneLink>> links = links_;
  for (const auto& link : links) link->update(*this);
}

bool CLinkableTextLayer::placeBlock(const std::shared_ptr<CTextBlock>& block) {
  // A true result means the block did not fit the layer's height and was not placed, so its
  // characters join no link.
  if (CTextLayer::placeBlock(block)) return true;
  if (linkMode_ && !links_.empty()) {
    for (const auto* row : {&block->getBaseChars(), &block->getRubyChars()}) {
      for (const auto& c : *row) {
        if (auto linked = std::dynamic_pointer_cast<CLinkableOneChar>(c))
          links_.back()->addChar(std::move(linked));
      }
    }
  }
  return false;
}

void CLinkableTextLayer::clearText(const TextTweenList& tweens) {
  // Each character is reset before the list is dropped, which removes its sprite handlers and ends
  // any highlight pulse.
  CTextLayer::clearText(tweens);
  for (const auto& link : links_) {
    for (const auto& c : link->getChars()) c->reset();
  }
  links_.clear();
  linkMode_ = false;
}

std::shared_ptr<CTextChar> CLinkableTextLayer::createChar(uint16_t code, bool isRuby) {
  std::shared_ptr<CTextChar> c = CTextLayer::createChar(code, isRuby);
  // Outside a link, or without a renderer, the character is returned plain, with no highlight and
  // no handlers.
  if (!linkMode_ || !graphicsRenderer()) return c;
  auto linked = std::dynamic_pointer_cast<CLinkableOneChar>(c);
  if (!linked) return c;
  const CProperty& p = getProperty();
  // The highlight spans the line spacing. For size 24, spaceMiddle 4 and spaceBottom 6 it is 34
  // high at y -4; a ruby character with rubySize 10 and spaceTop 3 gets 13 at y -3.
  const float height = isRuby ? static_cast<float>(p.rubySize) + p.spaceTop
                              : static_cast<float>(p.size) + p.spaceMiddle + p.spaceBottom;
  linked->createHighlight(*graphicsRenderer(), linked->getAdvance(), height,
                          isRuby ? -p.spaceTop : -p.spaceMiddle);
  return c;
}

void CLinkableTextLayer::layoutText() {
  endLink();
  CTextLayer::layoutText();
}

void CLinkableTextLayer::beginLink(const CScriptBlock& action) {
  // Closing any open link first means that characters added from here on go only to the new link
  // at the back of the list.
  endLink();
  links_.push_back(std::make_shared<COneLink>(action));
  linkMode_ = true;
}

// Puts the handlers back on every link character, undoing the reset that a click's disableLinks
// did.
void CLinkableTextLayer::enableLinks() {
  for (const auto& link : links_) {
    for (const auto& c : link->getChars()) c->installHandlers();
  }
}

void CLinkableTextLayer::disableLinks() {
  for (const auto& link : links_) {
    for (const auto& c : link->getChars()) c->reset();
  }
}

}  // namespace velmora
