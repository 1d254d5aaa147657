#include "input/joystick_keys.h"

#include "input/input_base.h"

namespace velmora {

namespace {
constexpr int kButtonKeys = 32;
constexpr int kFirstAxisKey = CInputBase::kKeyJoystickFirst + kButtonKeys;  // 288
constexpr int kFirstHatKey = kFirstAxisKey + 16;                            // 304
constexpr int32_t kAxisThreshold = 499;

enum Axis { kX, kY, kZ, kRx, kRy, kRz, kSlider0, kSlider1 };

struct AxisKey {
  int axis;
  bool positive;
};

// Keys 288-303 in order: X and Y share their negative and positive keys pairwise, the
// others come as negative then positive.
constexpr AxisKey kAxisKeys[16] = {
    {kX, false},       {kY, false},      {kX, true},        {kY, true},
    {kZ, false},       {kZ, true},       {kRx, false},      {kRy, false},
    {kRx, true},       {kRy, true},      {kRz, false},      {kRz, true},
    {kSlider0, false}, {kSlider0, true}, {kSlider1, false}, {kSlider1, true},
};

// Direction 0 left, 1 up, 2 right, 3 down, in hundredths of a degree clockwise from up.
bool hatActive(uint32_t value, int direction) {
  if ((value & 0xFFFFu) == 0xFFFFu) return false;
  switch (direction) {
    case 0:
      return value >= 22500 && value <= 31499;
    case 1:
      return value >= 31500 || value <= 4499;
    case 2:
      return value >= 4500 && value <= 13499;
    default:
      return value >= 13500 && value <= 22499;
  }
}
}  // namespace

bool joystickKeyActive(const platform::JoystickState& state, int index) {
  if (index < CInputBase::kKeyJoystickFirst || index >= CInputBase::kKeyJoystickEnd) return false;
  if (index < kFirstAxisKey)
    return (state.buttons[index - CInputBase::kKeyJoystickFirst] & 0x80) != 0;
  if (index < kFirstHatKey) {
    const AxisKey key = kAxisKeys[index - kFirstAxisKey];
    const int32_t value = state.axes[key.axis];
    return key.positive ? value > kAxisThreshold : value < -kAxisThreshold;
  }
  const int hatIndex = index - kFirstHatKey;
  return hatActive(state.hats[hatIndex / 4], hatIndex % 4);
}

}  // namespace velmora
