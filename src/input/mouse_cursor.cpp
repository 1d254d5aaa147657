/*
 * Drives the window's system cursor for the mouse tag: warping it to a game position, hiding it on
 * request, and auto-hiding it after a set time without movement. lastMove_ at 0 means auto-hide is
 * off or has already hidden the cursor, and pointerMoved shows it again.
 */
#include "input/mouse_cursor.h"

#include <cmath>

#include "input/input_base.h"
#include "platform/platform.h"

namespace velmora {

void CMouseCursor::show(bool visible) {
  shown_ = visible;
  if (window_ != nullptr) window_->showCursor(visible);
}

void CMouseCursor::warpTo(const CInputBase& input, int32_t left, int32_t top) {
  // The inverse of the pointer mapping: game position to window pixels.
  const float scale = input.getScale();
  // A zero, negative or NaN scale cannot be inverted, so no warp happens.
  if (!(scale > 0.0f) || window_ == nullptr) return;
  // Game x 160 with scale 0.5 and offset x 80 gives pixel 400.
  const float x = std::floor(static_cast<float>(left) / scale + input.getOffsetX());
  const float y = std::floor(static_cast<float>(top) / scale + input.getOffsetY());
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f || std::fabs(y) > 1e6f) return;
  window_->warpCursor(static_cast<int>(x), static_cast<int>(y));
}

void CMouseCursor::setHidden(bool hidden) {
  hidden_ = hidden;
  show(!hidden);
}

void CMouseCursor::setAutoHide(uint32_t ms, uint32_t now) {
  autoHide_ = ms;
  if (ms != 0) {
    lastMove_ = now;
  } else {
    show(true);
  }
}

void CMouseCursor::frame(uint32_t now) {
  // Unsigned subtraction, so the elapsed time stays right across a wrap of the clock.
  if (autoHide_ == 0 || lastMove_ == 0 || now - lastMove_ < autoHide_) return;
  show(false);
  lastMove_ = 0;
}

void CMouseCursor::pointerMoved(uint32_t now) {
  if (autoHide_ == 0 || hidden_) return;
  // Shows the cursor again only if auto-hide had hidden it.
  if (lastMove_ == 0) show(true);
  lastMove_ = now;
}

void CMouseCursor::reset() {
  autoHide_ = 0;
  lastMove_ = 0;
  hidden_ = false;
  show(true);
}

}  // namespace velmora
