/*
 * Reads the first joystick that opens, starting SDL's joystick subsystem only on the first read
 * and never again after releaseSdl. open tries each index in turn, and read notices a detached
 * device, closes it and answers true, so a later read looks for one again. Axes, hats and buttons
 * are converted into the engine's joystick record.
 */
#include "platform/sdl/sdl_joystick.h"

#include <algorithm>
#include <utility>

namespace velmora::platform {

SdlJoystick::SdlJoystick(std::weak_ptr<SdlResourceRegistry> registry)
    : registration_(std::move(registry), this) {}

SdlJoystick::~SdlJoystick() { releaseSdl(); }

void SdlJoystick::releaseSdl() {
  close();
  // The subsystem is quit only when open started it, pairing each SDL_InitSubSystem with one
  // SDL_QuitSubSystem.
  if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  started_ = false;
  // After release, open no longer starts the subsystem, so a late read finds no joystick.
  released_ = true;
}

void SdlJoystick::close() {
  if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
}

bool SdlJoystick::open() {
  if (!started_ && !tried_ && !released_) {
    // Started on the first read; without the subsystem the game runs without a joystick.
    tried_ = true;
    started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  }
  if (!started_) return true;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    joystick_ = SDL_JoystickOpen(i);
    if (joystick_ != nullptr) return false;
  }
  return true;
}

int32_t SdlJoystick::axisValue(Sint16 raw) {
  // For example, raw 16384 gives 16384000 / 32767 = 500, and raw -32768 gives -1000.
  const int32_t value = static_cast<int32_t>(raw) * 1000 / 32767;
  return std::clamp(value, -1000, 1000);
}

uint32_t SdlJoystick::hatValue(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return JoystickState::kHatCentred;
  }
}

bool SdlJoystick::read(JoystickState& out) {
  if (joystick_ != nullptr && !SDL_JoystickGetAttached(joystick_)) {
    // Lost: the states stay as they were, and the next read looks for a joystick again.
    close();
    // out is left untouched here, so the caller keeps its last values.
    return true;
  }
  if (joystick_ == nullptr && open()) return true;
  // Resetting first leaves unused axes at 0, unused hats centred and unused buttons released.
  out = JoystickState{};
  const int axes = std::min(SDL_JoystickNumAxes(joystick_), 8);
  for (int i = 0; i < axes; ++i) out.axes[i] = axisValue(SDL_JoystickGetAxis(joystick_, i));
  const int hats = std::min(SDL_JoystickNumHats(joystick_), 4);
  for (int i = 0; i < hats; ++i) out.hats[i] = hatValue(SDL_JoystickGetHat(joystick_, i));
  const int buttons = std::min(SDL_JoystickNumButtons(joystick_), 32);
  for (int i = 0; i < buttons; ++i) {
    // 0x80 is the high bit that the record uses to mark a pressed button.
    out.buttons[i] = SDL_JoystickGetButton(joystick_, i) != 0 ? 0x80 : 0;
  }
  return false;
}

}  // namespace velmora::platform
