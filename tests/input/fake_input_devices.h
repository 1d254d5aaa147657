/*
 * Each override answers straight from a public field, so a test can change a field between calls
 * to update and the next poll sees the change. pointerPosition also counts its reads, so a test
 * can check how often the pointer is polled.
 */
#pragma once
// Input devices whose keys, pointer, focus and joystick a test sets by hand.

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"

namespace velmora::test {

class FakeInputDevices final : public platform::IInputDevices {
 public:
  bool windowInFront() const override { return inFront; }
  // Copies the whole 256-byte table, indexed by the polled key code.
  void keyStates(uint8_t (&down)[256]) const override { std::copy_n(keys, 256, down); }
  bool mouseButtonsSwapped() const override { return swapped; }
  // Always returns false. In readJoystick below, false goes with a filled state and true with an
  // absent joystick.
  bool pointerPosition(int& x, int& y) const override {
    ++pointerReads;
    x = pointerX;
    y = pointerY;
    return false;
  }
  platform::Size clientSize() const override { return size; }
  bool readJoystick(platform::JoystickState& out) override {
    if (!joystickPresent) return true;
    out = joystick;
    return false;
  }

  uint8_t keys[256] = {};
  bool inFront = true;
  bool swapped = false;
  int pointerX = 0;
  int pointerY = 0;
  // Mutable so that the const pointerPosition can count its reads.
  mutable int pointerReads = 0;
  // 640x480 is the client area that the pointer-edge tests measure against.
  platform::Size size{640, 480};
  bool joystickPresent = false;
  platform::JoystickState joystick;
};

}  // namespace velmora::test
