#pragma once
// Touch contacts fed from the window's touch events (SDL's finger events, or the headless
// input script's touch commands), in client pixels.

#include <cstdint>

#include "input/touch_gestures.h"

namespace velmora {

namespace platform {
struct Event;
}  // namespace platform

class CMultiTouch : public CMultiTouchBase {
 public:
  // Takes a touch event at time `now`; true when the event was one.
  bool handleEvent(const platform::Event& event, uint32_t now);
  // True once the window has delivered touch input.
  virtual bool isAvailable() const { return available_; }

 private:
  bool available_ = false;
};

}  // namespace velmora
