/*
 * Lays text out as lines of blocks, with one or more characters per block, and renders each
 * character's glyph as a sprite layer. addText splits text into blocks, and addBlock builds each
 * one with createBlock and puts it on a line with placeBlock, rolling back the character count
 * when it is too wide or the layer is full. Line positions and the common anchor are computed
 * lazily: any change clears layoutDone_, and the next update or draw runs layoutText first.
 * attachGlyph moves the click-wait glyph to the end of the current text.
 */
#include "text/text_layer.h"

#include <algorithm>
#include <utility>

#include "display/display_renderer.h"
#include "display/layer.h"
#include "file/process_state.h"
#include "text/font/font_renderer.h"

namespace velmora {

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Longest blocks addText makes: a letter run, and a run of word parts.
constexpr std::size_t kMaxLetterRun = 1022;
constexpr std::size_t kMaxWordPartRun = 1023;

// These values stay stored until applyProperty pushes them, so a layout can be redone without
// losing the initial transform.
void pushInitial(CTextPiece& piece, float alpha, float xScale, float yScale, float rotate) {
  piece.setStored(kTweenAlpha, alpha);
  piece.setStored(kTweenXScale, xScale);
  piece.setStored(kTweenYScale, yScale);
  piece.setStored(kTweenRotate, rotate);
}

// Places characters at running advances from x, with gap before each one and after it.
void placeRow(CTextBlock::CharList& chars, float gap, float y) {
  // Starting at gap gives the first character a leading gap. With n characters, n+1 gaps are used,
  // matching the divisor in createBlock.
  float x = gap;
  for (const auto& c : chars) {
    c->setPosition(x, y);
    x += c->getAdvance() + gap;
  }
}

}  // namespace

// Starts with one empty line, so currentLine_ 0 is valid before any text is added.
CTextLayer::CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer,
                       std::shared_ptr<IDisplayRenderer> graphicsRenderer)
    : fontRenderer_(std::move(fontRenderer)),
      graphicsRenderer_(std::move(graphicsRenderer)),
      charset_(programCharset()) {
  property_.convertDefaultFaces(charset_);
  lines_.push_back(std::make_shared<CTextLine>());
  resetProhibitedChars();
}

// copyState covers only the display-object state; the text state and lines are always copied.
std::shared_ptr<IDisplayObject> CTextLayer::clone(bool copyState) const {
  auto copy = std::make_shared<CTextLayer>(fontRenderer_, graphicsRenderer_);
  if (copyState) copy->copyStateFrom(*this);
  copy->copyTextStateFrom(*this);
  return copy;
}

void CTextLayer::copyTextStateFrom(const CTextLayer& o) {
  property_ = o.property_;
  charset_ = o.charset_;
  headChars_ = o.headChars_;
  footChars_ = o.footChars_;
  indentPairs_ = o.indentPairs_;
  indentRange_ = o.indentRange_;
  indentNest_ = o.indentNest_;
  wordParts_ = o.wordParts_;
  atLineStart_ = o.atLineStart_;
  movingBack_ = o.movingBack_;
  indentClosers_ = o.indentClosers_;
  indentPositions_ = o.indentPositions_;
  currentLine_ = o.currentLine_;
  currentY_ = o.currentY_;
  charCount_ = o.charCount_;
  tweenStart_ = o.tweenStart_;
  lines_.clear();
  for (const auto& line : o.lines_)
    lines_.push_back(std::dynamic_pointer_cast<CTextLine>(line->clone(true)));
  carriedOver_.clear();
  for (const auto& block : o.carriedOver_)
    carriedOver_.push_back(std::dynamic_pointer_cast<CTextBlock>(block->clone(true)));
  // No animation follows the copy, so it shows its text as laid out.
  layoutDone_ = false;
}

// A pending layout reports a shape change even when no child is dirty, so the frame redraws after
// text is added.
uint32_t CTextLayer::getDirtyFlags() const {
  uint32_t flags = CDisplayObject::getDirtyFlags();
  for (const auto& line : leavingLines_) flags |= line->getDirtyFlags();
  for (const auto& line : lines_) flags |= line->getDirtyFlags();
  if (!layoutDone_) flags |= kDirtyShape;
  return flags;
}

void CTextLayer::commitDirtyFlags() {
  CDisplayObject::commitDirtyFlags();
  for (const auto& line : leavingLines_) line->commitDirtyFlags();
  for (const auto& line : lines_) line->commitDirtyFlags();
}

void CTextLayer::onUpdate(const CMatrix2D& world, float alpha, uint32_t) {
  if (!layoutDone_) layoutText();
  for (const auto& line : leavingLines_) line->update(world, alpha);
  for (const auto& line : lines_) line->update(world, alpha);
}

void CTextLayer::onDraw(const CMatrix2D& world, float alpha, uint32_t) {
  if (!layoutDone_) layoutText();
  for (const auto& line : leavingLines_) line->draw(world, alpha);
  for (const auto& line : lines_) line->draw(world, alpha);
}

// Only lines up to the current one count; a line cut at the end of a page does not widen the text.
float CTextLayer::getTextWidth() const {
  float widest = 0.0f;
  for (int i = 0; i <= currentLine_ && i < static_cast<int>(lines_.size()); ++i)
    widest = std::max(widest, lines_[static_cast<std::size_t>(i)]->getWidth());
  return widest;
}

// currentY_ is the sum of the finished lines' heights, so this adds the current line's height to
// it.
float CTextLayer::getTextHeight() const {
  return currentY_ + lines_[static_cast<std::size_t>(currentLine_)]->getHeight();
}

void CTextLayer::setCharset(int charset) {
  charset_ = charset;
  if (fontRenderer_) fontRenderer_->setCharset(charset);
  resetProhibitedChars();
}

int CTextLayer::addText(std::string_view text) {
  std::string rest;
  return addText(text, rest);
}

// The result is the character count after the last block, or a negative status. On failure, rest
// holds the text from the failed block on, so a caller can resend it on a new page.
int CTextLayer::addText(std::string_view text, std::string& rest) {
  rest.clear();
  int status = charCount_;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = textCharLength(text, at, charset_);
    std::size_t end = at + length;
    // When word parts are set, they replace the letter rule: a run of consecutive word-part
    // characters, capped in bytes, becomes one unbreakable block.
    if (!wordParts_.empty()) {
      if (wordParts_.contains(text.substr(at, length))) {
        while (end < text.size()) {
          const std::size_t next = textCharLength(text, end, charset_);
          if (end + next - at > kMaxWordPartRun || !wordParts_.contains(text.substr(end, next)))
            break;
          end += next;
        }
      }
    } else if (length == 1 && isAsciiLetter(text[at])) {
      while (end < text.size() && end - at < kMaxLetterRun && isAsciiLetter(text[end])) ++end;
    }
    // Each piece is added without ruby.
    status = addBlock(text.substr(at, end - at), {});
    if (status < 0) {
      rest = text.substr(at);
      return status;
    }
    at = end;
  }
  return status;
}

int CTextLayer::addBlock(std::string_view text, std::string_view ruby) {
  // Only a block that is exactly "\n" breaks the line; it creates no characters.
  if (text == "\n") {
    newLine(false);
    return charCount_;
  }
  const int before = charCount_;
  const std::shared_ptr<CTextBlock> block = createBlock(text, ruby);
  // createBlock has already counted the new characters, so both failure paths restore the count
  // taken before the block.
  if (block->getWidth() > property_.width) {
    charCount_ = before;
    return kTextBlockTooWide;
  }
  // A true result from placeBlock means the block did not fit on the page.
  if (placeBlock(block)) {
    charCount_ = before;
    return kTextLayerFull;
  }
  updateIndents(*block, text);
  return charCount_;
}

std::shared_ptr<CTextLine> CTextLayer::createLine() { return std::make_shared<CTextLine>(); }

std::shared_ptr<CTextBlock> CTextLayer::createBlock(std::string_view text, std::string_view ruby) {
  const CProperty& p = property_;
  auto block = std::make_shared<CTextBlock>();
  uint32_t flags = 0;
  // Line-start, line-end and indent flags apply only to blocks of exactly one character. Head and
  // foot rules are skipped at a line's start.
  if (!text.empty() && textCharLength(text, 0, charset_) == text.size()) {
    if (!atLineStart_) {
      if (headChars_.contains(text)) flags |= kBlockNoLineStart;
      if (footChars_.contains(text)) flags |= kBlockNoLineEnd;
    }
    if (indentPairs_.contains(text)) {
      flags |= kBlockOpensIndent;
    } else if (!indentClosers_.empty() && indentClosers_.back() == text) {
      flags |= kBlockClosesIndent;
    }
  }
  // Empty blocks (spacers, the glyph's place holder) do not end the line start.
  if (!text.empty()) atLineStart_ = false;
  block->setFlags(flags);
  block->setStyle(p.style);
  pushInitial(*block, p.entireAlpha, p.entireXScale, p.entireYScale, p.entireRotate);

  const auto makeRow = [&](std::string_view row, const std::string& face, uint8_t size, bool isRuby,
                           CTextBlock::CharList& out) {
    float total = 0.0f;
    // No size, empty text or no font renderer gives an empty row of width 0.
    if (size == 0 || row.empty() || !fontRenderer_) return total;
    const uint8_t style =
        static_cast<uint8_t>(((p.style & kTextBold) ? CFontRenderer::kBold : 0) |
                             ((p.style & kTextItalic) ? CFontRenderer::kItalic : 0) |
                             ((p.style & kTextUnderline) ? CFontRenderer::kUnderline : 0) |
                             ((p.style & kTextStrikeout) ? CFontRenderer::kStrikeout : 0));
    constexpr uint8_t kFaceBits = CFontRenderer::kBold | CFontRenderer::kItalic |
                                  CFontRenderer::kUnderline | CFontRenderer::kStrikeout;
    // The font is reselected only when face, size or style bits differ. When selectFont returns
    // true, the row stays empty.
    if (fontRenderer_->getFaceName() != face || fontRenderer_->getSize() != size ||
        (fontRenderer_->getStyle() & kFaceBits) != style) {
      if (fontRenderer_->selectFont(face, size, (style & CFontRenderer::kBold) != 0,
                                    (style & CFontRenderer::kItalic) != 0,
                                    (style & CFontRenderer::kUnderline) != 0,
                                    (style & CFontRenderer::kStrikeout) != 0))
        return total;
    }
    fontRenderer_->setShadow((p.style & kTextShadow) != 0);
    fontRenderer_->setOutline((p.style & kTextOutline) != 0);
    for (std::size_t at = 0; at < row.size();) {
      const std::size_t length = textCharLength(row, at, charset_);
      // Every character is counted, even one without a sprite (advance 0).
      const std::shared_ptr<CTextChar> c =
          createChar(fontRenderer_->readCharCode(row.substr(at, length)), isRuby);
      total += c->getAdvance();
      out.push_back(c);
      at += length;
    }
    return total;
  };
  const float baseTotal = makeRow(text, p.face, p.size, false, block->getBaseChars());
  const float rubyTotal = makeRow(ruby, p.rubyFace, p.rubySize, true, block->getRubyChars());
  CTextBlock::CharList& base = block->getBaseChars();
  CTextBlock::CharList& rubies = block->getRubyChars();

  // The narrower row spreads with equal gaps, the outer ones included.
  const float b = base.empty() ? 0.0f : baseTotal - p.kerning;
  const float r = rubies.empty() ? 0.0f : rubyTotal - p.rubyKerning;
  float baseGap = 0.0f;
  float rubyGap = 0.0f;
  if (b < r) {
    baseGap = (r - b) / static_cast<float>(base.size() + 1);
  } else if (b > r) {
    rubyGap = (b - r) / static_cast<float>(rubies.size() + 1);
  }
  // Shadow adds 1 pixel and outline adds 2 between the ruby and base rows.
  const float decoration =
      ((p.style & kTextShadow) ? 1.0f : 0.0f) + ((p.style & kTextOutline) ? 2.0f : 0.0f);
  placeRow(base, baseGap, static_cast<float>(p.rubySize) + p.spaceTop + p.spaceMiddle + decoration);
  placeRow(rubies, rubyGap, p.spaceTop);
  // The wider row's total, trailing kerning included, is the block width.
  block->setSize(b < r ? rubyTotal : baseTotal, p.rowHeight());
  return block;
}

std::shared_ptr<CTextChar> CTextLayer::createChar(uint16_t code, bool isRuby) {
  const CProperty& p = property_;
  // The index is the count before this character, so indices run 0, 1, 2, … in creation order.
  const std::shared_ptr<CTextChar> c = newChar(charCount_);
  pushInitial(*c, p.alpha, p.xScale, p.yScale, p.rotate);
  if (fontRenderer_) {
    const CFontRenderer::CClippedSurface cell =
        fontRenderer_->renderGlyph(code, p.color, p.shadowColor, p.outlineColor);
    std::shared_ptr<ILayer> sprite =
        cell.empty() || !graphicsRenderer_ ? nullptr : graphicsRenderer_->createLayer();
    if (sprite) {
      sprite->setSurface(cell.getSurface());
      sprite->setClipRect(cell.getRect());
      sprite->setLayerMode(p.layerMode);
      c->setSprite(std::move(sprite), isRuby ? p.rubyKerning : p.kerning);
    }
  }
  ++charCount_;
  return c;
}

std::shared_ptr<CTextChar> CTextLayer::newChar(int index) {
  return std::make_shared<CTextChar>(index);
}

// A spacer has no characters and no flags; it only pushes the line start to the open indent's
// position.
std::shared_ptr<CTextBlock> CTextLayer::createIndentSpacer(float width) {
  const CProperty& p = property_;
  auto block = std::make_shared<CTextBlock>();
  block->setStyle(p.style);
  pushInitial(*block, p.entireAlpha, p.entireXScale, p.entireYScale, p.entireRotate);
  block->setSize(width, p.rowHeight());
  return block;
}

void CTextLayer::newLine(bool onlyIfNotEmpty) {
  // With onlyIfNotEmpty, a blank current line is kept instead of adding another.
  if (onlyIfNotEmpty && currentLine().isBlank()) return;
  atLineStart_ = true;
  layoutDone_ = false;
  currentLine().finishLine(property_);
  // The finished line's height is added before the new line is made, so currentY_ stays the top of
  // the current line.
  currentY_ += currentLine().getHeight();
  lines_.push_back(createLine());
  currentLine_ = static_cast<int>(lines_.size()) - 1;
  // Inside an open indent, each new line starts with a spacer as wide as the innermost indent
  // position.
  if (!indentPositions_.empty())
    currentLine().addBlock(createIndentSpacer(indentPositions_.back()));
}

void CTextLayer::layoutText() {
  const CProperty& p = property_;
  // The current line is finished here too, so its width and height are final before lines are
  // stacked.
  if (!currentLine().getBlocks().empty()) currentLine().finishLine(p);
  float y = p.top;
  float widest = 0.0f;
  for (const auto& line : lines_) {
    line->setX(p.left);
    line->setY(y);
    y += line->getHeight();
    widest = std::max(widest, line->getWidth());
  }
  // Example: left-aligned, with a widest line of 300, gives anchorX 150. Right-aligned, with width
  // 640, gives 640 - 150 = 490. Centre alignment uses half the layer width.
  if (p.anchorCenter) {
    property_.entireAnchorY = (y - p.top) / 2.0f;
    property_.entireAnchorX = p.align == kAlignLeft    ? widest / 2.0f
                              : p.align == kAlignRight ? p.width - widest / 2.0f
                                                       : p.width / 2.0f;
  }
  for (const auto& line : lines_) line->applyProperty(p);
  layoutDone_ = true;
}

// The glyph is first detached from every block. A null object clears whatever is attached
// anywhere.
void CTextLayer::attachGlyph(std::shared_ptr<IDisplayObject> object,
                             std::shared_ptr<IDisplayObject> owner) {
  for (const auto& line : lines_) {
    for (const auto& block : line->getBlocks()) {
      if (object ? block->detach(object) : block->detach(block->getAttached())) layoutDone_ = false;
    }
  }
  if (!object) return;
  layoutDone_ = false;
  CTextLine& line = currentLine();
  // On an empty line, an empty holder block carries the glyph. If the page has no room for it,
  // nothing is attached.
  if (line.getBlocks().empty()) {
    const std::shared_ptr<CTextBlock> holder = createBlock({}, {});
    if (placeBlock(holder)) return;  // no room left on the page for it
    holder->attach(std::move(object), std::move(owner), false);
    return;
  }
  const float lineWidth = line.getWidth();
  // Hung layout only asks whether the text itself fits, letting the glyph stand past the right
  // edge.
  const bool fits = property_.hung ? lineWidth <= property_.width
                                   : lineWidth + object->getWidth() <= property_.width;
  if (fits) {
    line.getBlocks().back()->attach(std::move(object), std::move(owner), false);
  } else {
    // Otherwise the glyph goes under the line's first block, which is the next line's start.
    line.getBlocks().front()->attach(std::move(object), std::move(owner), true);
  }
}

// Consecutive characters pair up as opener and closer. An odd last character is ignored, and a
// repeated opener keeps its later closer.
CTextLayer::IndentPairs CTextLayer::indentPairs(std::string_view pairText, int charset) {
  IndentPairs pairs;
  const std::vector<std::string> chars = splitTextChars(pairText, charset);
  for (std::size_t i = 0; i + 1 < chars.size(); i += 2)
    pairs.insert_or_assign(chars[i], chars[i + 1]);
  return pairs;
}

}  // namespace velmora
