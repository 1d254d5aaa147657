#pragma once
// Polled input of a headless run: the keys, buttons and pointer that the scripted events
// handed out so far leave held, and a joystick driven by the script's keys 256-319.

#include <cstdint>

#include "platform/platform.h"

namespace velmora::platform {

class HeadlessInputDevices final : public IInputDevices {
 public:
  static constexpr int kJoystickFirst = 256;
  static constexpr int kJoystickEnd = 320;

  // Follows one event as the platform hands it out.
  void observe(const Event& event);
  void setClientSize(Size size) { size_ = size; }

  bool windowInFront() const override { return inFront_; }
  void keyStates(uint8_t (&down)[256]) const override;
  // Unknown until the script first moves the pointer.
  bool pointerPosition(int& x, int& y) const override;
  Size clientSize() const override { return size_; }
  // The joystick keys the script holds, as a joystick record.
  bool readJoystick(JoystickState& out) override;

 private:
  uint8_t keys_[256] = {};
  bool joystick_[kJoystickEnd - kJoystickFirst] = {};
  bool inFront_ = true;
  bool pointerKnown_ = false;
  int x_ = 0;
  int y_ = 0;
  Size size_;
};

}  // namespace velmora::platform
