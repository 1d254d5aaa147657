#pragma once
// Which joystick key indexes (256-319) a joystick record holds down: buttons, axis
// directions past half way, and the four directions of each point-of-view hat.

#include "platform/platform.h"

namespace velmora {

// `index` is 256-319; false outside.
bool joystickKeyActive(const platform::JoystickState& state, int index);

}  // namespace velmora
