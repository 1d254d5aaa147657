/*
 * Checks how joystickKeyActive maps a JoystickState to key codes, and how CInput treats the
 * joystick as keys from 256 upward. activeKeys scans 250 to 329, so codes just outside the
 * joystick keys would also show up.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/fake_input_devices.h"
#include "input/input.h"
#include "input/joystick_keys.h"

namespace velmora {
namespace {

using platform::JoystickState;

std::vector<int> activeKeys(const JoystickState& state) {
  std::vector<int> keys;
  for (int k = 250; k < 330; ++k) {
    if (joystickKeyActive(state, k)) keys.push_back(k);
  }
  return keys;
}

TEST(JoystickKeys, RecordsToKeys) {
  struct Case {
    const char* name;
    void (*set)(JoystickState&);
    std::vector<int> keys;
  };
  // Buttons 0 to 31 map to 256 to 287 and count only with bit 0x80 set. An axis triggers at
  // magnitude 500 or more, each direction with its own key from 288. Hats take four keys each from
  // 304 in the order left, up, right, down, so hat 3 right is 304 + 12 + 2 = 318. Hat angles split
  // at 4500, 13500, 22500 and 31500, and a hat whose low 16 bits are 0xFFFF counts as centred
  // whatever its high bits.
  const Case cases[] = {
      {"centred", [](JoystickState&) {}, {}},
      {"button 0 and 31",
       [](JoystickState& s) { s.buttons[0] = s.buttons[31] = 0x80; },
       {256, 287}},
      {"button without its high bit", [](JoystickState& s) { s.buttons[3] = 0x7F; }, {}},
      {"X -500 left", [](JoystickState& s) { s.axes[0] = -500; }, {288}},
      {"X -499 is still centre", [](JoystickState& s) { s.axes[0] = -499; }, {}},
      {"Y 500 down", [](JoystickState& s) { s.axes[1] = 500; }, {291}},
      {"X 1000 Y -1000", [](JoystickState& s) { s.axes[0] = 1000, s.axes[1] = -1000; }, {289, 290}},
      {"Z both ends", [](JoystickState& s) { s.axes[2] = -1000; }, {292}},
      {"Rx Ry negative", [](JoystickState& s) { s.axes[3] = s.axes[4] = -600; }, {294, 295}},
      {"Rx Ry positive", [](JoystickState& s) { s.axes[3] = s.axes[4] = 600; }, {296, 297}},
      {"Rz", [](JoystickState& s) { s.axes[5] = 700; }, {299}},
      {"sliders", [](JoystickState& s) { s.axes[6] = -700, s.axes[7] = 700; }, {300, 303}},
      {"hat 0 up", [](JoystickState& s) { s.hats[0] = 0; }, {305}},
      {"hat 0 4499 up", [](JoystickState& s) { s.hats[0] = 4499; }, {305}},
      {"hat 0 4500 right", [](JoystickState& s) { s.hats[0] = 4500; }, {306}},
      {"hat 0 13500 down", [](JoystickState& s) { s.hats[0] = 13500; }, {307}},
      {"hat 0 22500 left", [](JoystickState& s) { s.hats[0] = 22500; }, {304}},
      {"hat 0 31500 up", [](JoystickState& s) { s.hats[0] = 31500; }, {305}},
      {"hat 3 right", [](JoystickState& s) { s.hats[3] = 9000; }, {318}},
      {"centred hat with high bits", [](JoystickState& s) { s.hats[1] = 0x1234FFFF; }, {}},
  };
  for (const Case& c : cases) {
    JoystickState state;
    c.set(state);
    EXPECT_EQ(activeKeys(state), c.keys) << c.name;
  }
}

// Joystick keys decide on the press, like polled keys. When readJoystick fails for a frame, the
// states stay where they were, so the release shows as an up edge once the joystick reads again.
TEST(JoystickKeys, InputFollowsTheJoystickAndKeepsStatesWhileItIsLost) {
  test::FakeInputDevices devices;
  devices.joystickPresent = true;
  CInput input(&devices);
  devices.joystick.buttons[1] = 0x80;
  input.update(1000);
  EXPECT_TRUE(input.isDownEdge(257));
  EXPECT_TRUE(input.isDecide(257));
  input.update(1017);
  EXPECT_TRUE(input.isDown(257));
  EXPECT_FALSE(input.isPush(257));
  // A frame without a readable joystick leaves the states as they were.
  devices.joystickPresent = false;
  devices.joystick.buttons[1] = 0;
  input.update(1034);
  EXPECT_EQ(input.joystickState(257), CInputBase::kStateHeld);
  devices.joystickPresent = true;
  input.update(1051);
  EXPECT_TRUE(input.isUpEdge(257));
  // Behind other windows the joystick answers nothing either.
  devices.joystick.hats[0] = 0;
  devices.inFront = false;
  input.update(1068);
  EXPECT_FALSE(input.isDown(305));
  EXPECT_EQ(input.joystickState(305), CInputBase::kStatePressed);
}

}  // namespace
}  // namespace velmora
