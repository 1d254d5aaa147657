/*
 * Answers the game window's polled-input questions by asking SDL at each call rather than keeping
 * its own state, and the window is fetched through the stored function each time, so one made
 * later is seen. Key states come from SDL's keyboard array, turned into virtual keys through a
 * scancode table built on the first keyStates call, and the mouse buttons are then written into
 * the same array at codes 1, 2, 4, 5 and 6. Joystick reads go straight to the SdlJoystick member.
 */
#include "platform/sdl/sdl_input_state.h"

#include <algorithm>
#include <utility>

#include "platform/sdl/sdl_keys.h"

namespace velmora::platform {

SdlInputDevices::SdlInputDevices(std::function<SDL_Window*()> window,
                                 std::weak_ptr<SdlResourceRegistry> registry)
    : window_(std::move(window)), joystick_(std::move(registry)) {}

bool SdlInputDevices::windowInFront() const {
  SDL_Window* window = window_();
  return window != nullptr && SDL_GetKeyboardFocus() == window;
}

void SdlInputDevices::mapScancodes() const {
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const auto scancode = static_cast<SDL_Scancode>(sc);
    const int key = virtualKeyFromSdl(SDL_GetKeyFromScancode(scancode), scancode);
    // Codes outside 1..255 are stored as 0, which keyStates skips, so an unmapped key never marks
    // index 0.
    keyOfScancode_[sc] = key > 0 && key < 256 ? static_cast<uint8_t>(key) : 0;
  }
  mapped_ = true;
}

void SdlInputDevices::keyStates(uint8_t (&down)[256]) const {
  std::fill(std::begin(down), std::end(down), uint8_t{0});
  // The table is built once and then kept for every later call.
  if (!mapped_) mapScancodes();
  int count = 0;
  const Uint8* keyboard = SDL_GetKeyboardState(&count);
  // Clamping keeps the loop inside keyOfScancode_ if SDL reports more entries than the table
  // holds.
  count = std::min(count, static_cast<int>(SDL_NUM_SCANCODES));
  for (int sc = 0; sc < count; ++sc) {
    if (keyboard[sc] != 0 && keyOfScancode_[sc] != 0) down[keyOfScancode_[sc]] = 1;
  }
  // The window system already applies a left-handed button swap to SDL's buttons.
  const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  if (buttons & SDL_BUTTON_LMASK) down[kButtonLeft] = 1;
  if (buttons & SDL_BUTTON_RMASK) down[kButtonRight] = 1;
  if (buttons & SDL_BUTTON_MMASK) down[kButtonMiddle] = 1;
  // Side buttons take codes 5 and 6, the numbers IInputDevices gives them.
  if (buttons & SDL_BUTTON_X1MASK) down[5] = 1;
  if (buttons & SDL_BUTTON_X2MASK) down[6] = 1;
}

bool SdlInputDevices::pointerPosition(int& x, int& y) const {
  SDL_Window* window = window_();
  if (window == nullptr) return true;
  if (SDL_GetMouseFocus() == window) {
    SDL_GetMouseState(&x, &y);
    return false;
  }
  // Outside the window SDL only knows the desktop position.
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(window, &wx, &wy);
  // For example, a pointer at desktop (900, 500) with the window at (800, 400) gives (100, 100);
  // the result can be negative or beyond the client size.
  x = gx - wx;
  y = gy - wy;
  return false;
}

Size SdlInputDevices::clientSize() const {
  SDL_Window* window = window_();
  Size size;
  if (window != nullptr) SDL_GetWindowSize(window, &size.width, &size.height);
  return size;
}

}  // namespace velmora::platform
