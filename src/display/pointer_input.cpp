/*
 * Keeps a settable pointer state: setPrimaryHeld turns held-state changes into press and click
 * edges, which stay set until beginFrame clears them at the start of each frame.
 */
#include "display/pointer_input.h"

namespace velmora {

namespace {
IPointerInput* gCurrentPointerInput = nullptr;
}  // namespace

void CPointerInput::setPrimaryHeld(bool held) {
  if (held && !held_) pressed_ = true;
  if (!held && held_) clicked_ = true;
  held_ = held;
}

void CPointerInput::beginFrame() {
  pressed_ = false;
  clicked_ = false;
}

IPointerInput* currentPointerInput() { return gCurrentPointerInput; }
void setCurrentPointerInput(IPointerInput* input) { gCurrentPointerInput = input; }

}  // namespace velmora
