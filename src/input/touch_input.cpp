/*
 * Turns the gesture callbacks into key events and pointer moves on the CInputBase, and each
 * callback does nothing while suspended.
 */
#include "input/touch_input.h"

#include "input/input_base.h"

namespace velmora {

void CVelmoraTouch::onTouchDown(int32_t fingers) {
  if (suspended_) return;
  // The key of the finger count goes down and the others are cleared.
  const int keys[3] = {CInputBase::kKeyLeftButton, CInputBase::kKeyTouchTwo,
                       CInputBase::kKeyTouchThree};
  // With four or more fingers no key goes down, and all three keys are cleared.
  for (int i = 0; i < 3; ++i) {
    if (fingers == i + 1) {
      input_->keyEvent(keys[i], true);
    } else {
      input_->clearKey(keys[i]);
    }
  }
  input_->setPointer(fingers == 1 ? getPrimaryPoint() : TPoint<int>(-1, -1));
}

void CVelmoraTouch::onTouchHold() {
  if (suspended_) return;
  // The button is cancelled without a release edge.
  input_->clearKey(CInputBase::kKeyLeftButton);
  input_->tap(CInputBase::kKeyTouchHold);
}

void CVelmoraTouch::onTouchMove() {
  if (suspended_) return;
  input_->setPointer(getPrimaryPoint());
}

void CVelmoraTouch::onTouchUp(int32_t fingers) {
  if (suspended_) return;
  if (fingers == 1) input_->keyEvent(CInputBase::kKeyLeftButton, false);
  if (fingers == 2) input_->keyEvent(CInputBase::kKeyTouchTwo, false);
  if (fingers == 3) input_->keyEvent(CInputBase::kKeyTouchThree, false);
}

void CVelmoraTouch::onFlick(int direction, const TPoint<int>& /*start*/) {
  if (suspended_) return;
  // The direction (0-3) is added to kKeyFlickUp, so the flick keys must follow the enum's up,
  // right, down, left order.
  input_->tap(CInputBase::kKeyFlickUp + direction);
  // A flick skips onTouchUp, so the button pressed on touch down is cleared here instead of being
  // released.
  input_->clearKey(CInputBase::kKeyLeftButton);
  input_->clearKey(CInputBase::kKeyTouchTwo);
}

}  // namespace velmora
