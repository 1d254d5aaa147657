#pragma once
// Keyboard, mouse and joystick polling of the SDL back end for the game window.

#include <cstdint>
#include <functional>
#include <memory>

#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl/sdl_joystick.h"

namespace velmora::platform {

class SdlInputDevices final : public IInputDevices {
 public:
  // `window` answers the game window (null before it exists).
  SdlInputDevices(std::function<SDL_Window*()> window, std::weak_ptr<SdlResourceRegistry> registry);

  bool windowInFront() const override;
  void keyStates(uint8_t (&down)[256]) const override;
  bool pointerPosition(int& x, int& y) const override;
  Size clientSize() const override;
  bool readJoystick(JoystickState& out) override { return joystick_.read(out); }

 private:
  // The virtual-key code of every scancode under the current keyboard layout.
  void mapScancodes() const;

  std::function<SDL_Window*()> window_;
  SdlJoystick joystick_;
  mutable uint8_t keyOfScancode_[SDL_NUM_SCANCODES] = {};
  mutable bool mapped_ = false;
};

}  // namespace velmora::platform
