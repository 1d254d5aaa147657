/*
 * Drives page transitions of the screen's layer tree and makes save thumbnails from a captured
 * frame. The constructor installs isRunning and draw as the screen's transition hooks, so while
 * state_ is not none the screen has draw render each frame. transCrossfade and transRule set the
 * state and start a single registry tween whose completion calls flip. flip clears the mask,
 * removes the tween, flips the screen and runs the flip callback. takeScreenshot fills capture_,
 * which makeThumbnail crops to the game area and scales, and saveScreenshot writes as PNG.
 */
#include "stage/transition.h"

#include <algorithm>

#include "display/layer.h"
#include "display/surface.h"
#include "display/tween/tween_registry.h"
#include "display/tween/typed_tween.h"
#include "display/velmora_layer.h"
#include "image/png_writer.h"
#include "render/graphics_renderer.h"
#include "render/memory_surface.h"
#include "stage/screen.h"
#include "stage/surface_manager.h"
#include "stage/thumbnail_scaler.h"

namespace velmora {

const char* const kRuleUnreadableMessage =
    "エクスターナルトランジション用のルール画像が読み込めません。";
const char* const kRuleNotGreyMessage =
    "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。";
const char* const kBadParameterMessage = "不正なパラメータです。";
const char* const kNoCaptureMessage = "takessタグを実行せずにsavessタグが実行されました。";

// A missing input and any value other than "0" or "2" let input end the wait; "2" is
// uninterruptible only while no skip is active.
TransitionWait transitionWaitFor(const std::string* input, bool skipActive) {
  if (!input) return TransitionWait::kInputEnds;
  if (*input == "0") return TransitionWait::kUninterruptible;
  if (*input == "2") {
    return skipActive ? TransitionWait::kInputEnds : TransitionWait::kUninterruptible;
  }
  return TransitionWait::kInputEnds;
}

// The hooks capture this, so the destructor must clear them before the object is gone.
CTransition::CTransition(CScreen& screen, CTweenRegistry& registry)
    : screen_(screen), registry_(registry) {
  screen_.setTransitionHooks([this]() { return isRunning(); },
                             [this](const CMatrix2D& m) { draw(m); });
}

CTransition::~CTransition() {
  screen_.setTransitionHooks(nullptr, nullptr);
  // The tween's completion points at this object.
  if (std::shared_ptr<ITween> tween = registry_.find(tweenId_)) {
    tween->stop();
    registry_.remove(tweenId_);
  }
}

// The rule mask is removed only for rule transitions. state_ becomes none before the screen flips,
// so the isRunning hook already reports no transition during screen_.flip and onFlip_.
void CTransition::flip() {
  const std::shared_ptr<ILayer>& layer = screen_.getTransitionLayer();
  if (state_ == kTransitionRule && layer) {
    layer->setMask(nullptr);
    layer->setMaskTransition(-1, 0);
  }
  state_ = kTransitionNone;
  // An explicit flip during a transition ends its tween without running it again.
  if (std::shared_ptr<ITween> tween = registry_.find(tweenId_)) {
    tween->stop();
    registry_.remove(tweenId_);
  }
  tweenId_ = -1;
  screen_.flip();
  if (onFlip_) onFlip_();
}

// Only one tween exists at a time: any previous one is stopped and removed first. The float tween
// drives the transition layer's alpha; the int tween only stores maskStep_, which draw hands to
// the layer each frame. Either completion calls flip.
void CTransition::startTween(double from, double to, int32_t time, bool asFloat) {
  if (std::shared_ptr<ITween> old = registry_.find(tweenId_)) {
    old->stop();
    registry_.remove(tweenId_);
  }
  std::shared_ptr<ITween> tween;
  if (asFloat) {
    std::shared_ptr<ILayer> layer = screen_.getTransitionLayer();
    auto fade = std::make_shared<TTween<float>>(
        [layer](float v) {
          if (layer) layer->setAlpha(v);
        },
        from, to, time);
    fade->setCompletion([this]() { flip(); });
    tween = fade;
  } else {
    auto step = std::make_shared<TTween<int>>([this](int v) { maskStep_ = v; }, from, to, time);
    step->setCompletion([this]() { flip(); });
    tween = step;
  }
  tweenId_ = registry_.add(tween);
}

// Without a transition layer nothing starts and no state changes.
void CTransition::transCrossfade(int32_t time) {
  const std::shared_ptr<ILayer>& layer = screen_.getTransitionLayer();
  if (!layer) return;
  state_ = kTransitionFade;
  backDirty_ = true;  // the layer's surface still holds an older back page
  layer->setAlpha(0.0f);
  startTween(0.0, 1.0, time, true);
}

// On load failure the message is set and true returned; otherwise the decoded surface goes through
// the overload below.
bool CTransition::transRule(const std::string& rule, int32_t time, int32_t vague,
                            std::string& message) {
  // Decoded within the picture budget, not kept by the cache.
  const std::shared_ptr<CSurfaceManager>& surfaces = screen_.getSurfaceManager();
  std::shared_ptr<ISurface> surface = surfaces ? surfaces->load(rule) : nullptr;
  if (!surface) {
    message = kRuleUnreadableMessage;
    return true;
  }
  return transRule(surface, time, vague, message);
}

bool CTransition::transRule(const std::shared_ptr<ISurface>& rule, int32_t time, int32_t vague,
                            std::string& message) {
  const std::shared_ptr<IGraphicsRenderer>& renderer = screen_.getRenderer();
  if (!rule || rule->getWidth() <= 0 || rule->getHeight() <= 0) {
    message = kRuleUnreadableMessage;
    return true;
  }
  if (rule->getFormat() != kSurfaceGray8) {
    message = kRuleNotGreyMessage;
    return true;
  }
  const int32_t width = screen_.getScreenWidth();
  const int32_t height = screen_.getScreenHeight();
  std::shared_ptr<ISurface> mask;
  // A rule of exactly screen size becomes the mask as is; any other size is tiled over a new
  // screen-size 8-bit surface. Example: a 100x100 rule on a 640x480 screen gives mask pixel
  // (250,130) the rule value at (50,30).
  if (rule->getWidth() == width && rule->getHeight() == height) {
    mask = rule;
  } else {
    mask = renderer ? renderer->createSurface() : std::make_shared<CSurface>();
    if (!mask || mask->create(width, height, kSurfaceGray8, false)) {
      message = kRuleUnreadableMessage;
      return true;
    }
    rule->lock();
    mask->lock();
    const int32_t rw = rule->getWidth();
    const int32_t rh = rule->getHeight();
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* src = rule->getRow(y % rh);
      uint8_t* dst = mask->getRow(y);
      // Rows the surfaces cannot supply are skipped and left as created.
      if (!src || !dst) continue;
      for (int32_t x = 0; x < width; ++x) dst[x] = src[x % rw];
    }
  }
  const std::shared_ptr<ILayer>& layer = screen_.getTransitionLayer();
  if (!layer) return true;
  ruleMask_ = mask;
  // vague is clamped to 0..255, and the step then runs from -vague to 255+vague; vague 64 tweens
  // -64 to 319. maskStep_ starts at the first value so a frame drawn before the tween ticks
  // matches its start.
  vague = std::clamp(vague, 0, 255);
  state_ = kTransitionRule;
  backDirty_ = true;
  // Full alpha: in a rule transition the mask alone decides what shows.
  layer->setAlpha(1.0f);
  maskVague_ = vague;
  maskStep_ = -vague;
  startTween(-vague, 255 + vague, time, false);
  return false;
}

// With no tween but a running state, flip is called directly, so the transition still ends.
void CTransition::finish() {
  if (std::shared_ptr<ITween> tween = registry_.find(tweenId_)) {
    tween->finish();  // its completion flips
  } else if (isRunning()) {
    flip();
  }
}

// Draws the current page through the root, then re-renders the back page into the transition
// layer's surface only when something on it changed, and draws the layer over the page. backDirty_
// is cleared before that render, and dirty flags are committed after the check, so the next frame
// responds only to newer changes.
void CTransition::draw(const CMatrix2D& screenMatrix) {
  const std::shared_ptr<CVelmoraLayer>& root = screen_.getRootLayer();
  const std::shared_ptr<IGraphicsRenderer>& renderer = screen_.getRenderer();
  const std::shared_ptr<ILayer>& layer = screen_.getTransitionLayer();
  if (!root || !renderer || !layer) return;
  root->draw(screenMatrix, 1.0f);
  const std::shared_ptr<IDisplayObject> backProps = root->getBackProps();
  if (backDirty_ || (backProps && backProps->getDirtyFlags() != 0) || root->isChanged(true)) {
    backDirty_ = false;
    renderer->setRenderTarget(layer->getSurface());
    renderer->clear();
    root->drawBack(CMatrix2D(), 1.0f);
    renderer->setRenderTarget(nullptr);
  }
  root->commitDirtyFlags();
  // The mask parameters are set every frame because maskStep_ moves as the tween runs.
  if (state_ == kTransitionRule) {
    layer->setMask(ruleMask_);
    layer->setMaskTransition(maskVague_, maskStep_);
  }
  layer->draw(screenMatrix, 1.0f);
  layer->commitDirtyFlags();
}

void CTransition::takeScreenshot() {
  const std::shared_ptr<IGraphicsRenderer>& renderer = screen_.getRenderer();
  if (!renderer) return;
  // The capture surface is created once and refilled by each call.
  if (!capture_) capture_ = std::make_shared<CSurface>();
  renderer->capture(*capture_);
}

bool CTransition::makeThumbnail(int32_t width, int32_t height, ISurface& out,
                                std::string& message) {
  if (width < 1 || height < 1) {
    message = kBadParameterMessage;
    return true;
  }
  if (!capture_ || capture_->getWidth() <= 0 || capture_->getHeight() <= 0) {
    message = kNoCaptureMessage;
    return true;
  }
  // The game screen inside the back buffer: the fit's offset and scale, clamped.
  const float scale = screen_.getPointerScale() > 0.0f ? screen_.getPointerScale() : 1.0f;
  const int32_t cw = capture_->getWidth();
  const int32_t ch = capture_->getHeight();
  int32_t left = std::clamp(int32_t(screen_.getPointerOffsetX() + 0.5f), 0, cw - 1);
  int32_t top = std::clamp(int32_t(screen_.getPointerOffsetY() + 0.5f), 0, ch - 1);
  // Example: screen 1280x720, scale 2 and offset (0,40) in a 640x440 capture give w 640 and h 360
  // starting at top 40, which fits the remaining 400 rows.
  int32_t w = int32_t(float(screen_.getScreenWidth()) / scale + 0.5f);
  int32_t h = int32_t(float(screen_.getScreenHeight()) / scale + 0.5f);
  // Non-positive sizes, or sizes that would run past the capture, are cut to the capture's edge.
  if (w <= 0 || w > cw - left) w = cw - left;
  if (h <= 0 || h > ch - top) h = ch - top;
  message.clear();
  // A size the thumbnail surface cannot have (over 2 GB) is the script's parameter.
  if (scaleThumbnail(*capture_, left, top, w, h, out, width, height)) {
    message = kBadParameterMessage;
    return true;
  }
  return false;
}

bool CTransition::saveScreenshot(int32_t width, int32_t height, const std::string& file,
                                 const std::string& saveFolder, int charset, std::string& message) {
  CSurface thumbnail;
  // makeThumbnail cleared message, so a write failure with a valid name returns true with an empty
  // message.
  if (makeThumbnail(width, height, thumbnail, message)) return true;
  bool badName = false;
  if (writePngToSaveFolder(thumbnail, saveFolder, file, charset, badName)) {
    if (badName) message = kBadParameterMessage;
    return true;
  }
  return false;
}

}  // namespace velmora
