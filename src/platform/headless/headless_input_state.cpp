/*
 * Tracks the held state that scripted events leave behind, so the engine can poll it as it would
 * poll real devices. The platform feeds each event to observe as it hands it out, which updates
 * the key array, the joystick key flags, the pointer, the focus and the size; the query methods
 * read that state back. Keys 0-255 and mouse buttons share one 256-entry array, while keys 256-319
 * are kept as joystick flags that readJoystick turns into buttons, axes and hats.
 */
#include "platform/headless/headless_input_state.h"

#include <algorithm>

namespace velmora::platform {

namespace {
// Hat directions in the order of their keys (left, up, right, down), in hundredths of a
// degree clockwise from up.
constexpr uint32_t kHatAngles[4] = {27000, 0, 9000, 18000};
// Keys 288-303 map through the table below, keys 256-287 become buttons and keys 304-319 become
// hats.
constexpr int kAxisKeys = 16;
// The axis (X, Y, Z, Rx, Ry, Rz, slider 0, slider 1) and end of each key 288-303.
constexpr struct {
  int axis;
  int32_t value;
} kAxisKeyTable[kAxisKeys] = {
    {0, -1000}, {1, -1000}, {0, 1000},  {1, 1000}, {2, -1000}, {2, 1000}, {3, -1000}, {4, -1000},
    {3, 1000},  {4, 1000},  {5, -1000}, {5, 1000}, {6, -1000}, {6, 1000}, {7, -1000}, {7, 1000},
};
}  // namespace

void HeadlessInputDevices::observe(const Event& event) {
  switch (event.type) {
    case EventType::KeyDown:
    case EventType::KeyUp: {
      const bool down = event.type == EventType::KeyDown;
      if (event.key >= 0 && event.key < 256) {
        keys_[event.key] = down ? 1 : 0;
      } else if (event.key >= kJoystickFirst && event.key < kJoystickEnd) {
        joystick_[event.key - kJoystickFirst] = down;
      }
      break;
    }
    case EventType::ButtonDown:
    case EventType::ButtonUp:
      if (event.button > 0 && event.button < 256) {
        keys_[event.button] = event.type == EventType::ButtonDown ? 1 : 0;
      }
      break;
    case EventType::PointerMove:
      pointerKnown_ = true;
      x_ = event.x;
      y_ = event.y;
      break;
    case EventType::FocusGained:
      inFront_ = true;
      break;
    case EventType::FocusLost:
      inFront_ = false;
      break;
    case EventType::Resized:
      size_ = {event.x, event.y};
      break;
    default:
      break;
  }
}

void HeadlessInputDevices::keyStates(uint8_t (&down)[256]) const {
  std::copy(std::begin(keys_), std::end(keys_), std::begin(down));
}

bool HeadlessInputDevices::pointerPosition(int& x, int& y) const {
  // True means no move has been seen yet, and x and y are left untouched.
  if (!pointerKnown_) return true;
  x = x_;
  y = y_;
  return false;
}

bool HeadlessInputDevices::readJoystick(JoystickState& out) {
  out = JoystickState{};
  for (int b = 0; b < 32; ++b) out.buttons[b] = joystick_[b] ? 0x80 : 0;
  for (int k = 0; k < kAxisKeys; ++k) {
    // Each held axis key pins its axis to one end. When both ends of an axis are held, the later
    // key in the table wins: with keys 288 and 290 both held, X is 1000.
    if (joystick_[32 + k]) out.axes[kAxisKeyTable[k].axis] = kAxisKeyTable[k].value;
  }
  for (int k = 0; k < 16; ++k) {
    // Keys 304-319 form four hats of four directions each. Key 305 is hat 0 pointing up (0), and
    // key 310 is hat 1 pointing right (9000). When two directions of one hat are held, the later
    // key wins.
    if (joystick_[48 + k]) out.hats[k / 4] = kHatAngles[k % 4];
  }
  return false;
}

}  // namespace velmora::platform
