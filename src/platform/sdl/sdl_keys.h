#pragma once
// SDL keys to the engine's key codes (Windows virtual-key numbers).

#include <SDL.h>

namespace velmora::platform {

// The virtual-key code of a key, or 0 when the engine has no code for it.
int virtualKeyFromSdl(SDL_Keycode sym, SDL_Scancode scancode);
// SDL mouse button to 1 left, 2 right, 4 middle; 0 for the others.
int mouseButtonFromSdl(Uint8 button);

}  // namespace velmora::platform
