#pragma once
// The engine's touch handler: one finger acts as the left mouse button, two as key 139,
// three as key 140, a long press taps key 143 and a flick one of keys 151-154.

#include <cstdint>

#include "input/input.h"
#include "input/touch_source.h"

namespace velmora {

class CInputBase;

class CVelmoraTouch final : public CMultiTouch, public ITouchCount {
 public:
  // `input` receives the gestures' key events; it must outlive the handler.
  explicit CVelmoraTouch(CInputBase& input) : input_(&input) {}

  // While suspended (a dialog is open) gestures do nothing.
  void setSuspended(bool on) { suspended_ = on; }
  bool isSuspended() const { return suspended_; }

  int touchCount() const override { return getTouchCount(); }

 protected:
  void onTouchDown(int32_t fingers) override;
  void onTouchHold() override;
  void onTouchMove() override;
  void onTouchUp(int32_t fingers) override;
  void onFlick(int direction, const TPoint<int>& start) override;

 private:
  CInputBase* input_;
  bool suspended_ = false;
};

}  // namespace velmora
