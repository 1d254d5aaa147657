/*
 * Lets scripts force the answers of the key queries for one frame. A non-zero override word
 * answers each query from its bits; otherwise CInput answers. update clears every word after
 * polling.
 */
#include "input/velmora_input.h"

#include <algorithm>

namespace velmora {

void CVelmoraInput::update(uint32_t now) {
  CInput::update(now);
  std::fill(std::begin(overrides_), std::end(overrides_), 0u);
}

uint32_t CVelmoraInput::word(int index) const {
  return index >= 0 && index < kOverrideCount ? overrides_[index] : 0;
}

uint32_t CVelmoraInput::overrideWord(int index) const { return word(index); }

bool CVelmoraInput::isPush(int index) {
  const uint32_t w = word(index);
  // kOverrideSet keeps the word non-zero, so status 0 makes every query answer false.
  return w != 0 ? (w & kOverridePush) != 0 : CInput::isPush(index);
}

bool CVelmoraInput::isDown(int index) {
  const uint32_t w = word(index);
  return w != 0 ? (w & kOverrideDown) != 0 : CInput::isDown(index);
}

bool CVelmoraInput::isDownEdge(int index) {
  const uint32_t w = word(index);
  return w != 0 ? (w & kOverrideDownEdge) != 0 : CInput::isDownEdge(index);
}

bool CVelmoraInput::isUpEdge(int index) {
  const uint32_t w = word(index);
  return w != 0 ? (w & kOverrideUpEdge) != 0 : CInput::isUpEdge(index);
}

bool CVelmoraInput::isDecide(int index) {
  const uint32_t w = word(index);
  if (w != 0) return (w & kOverrideDecide) != 0;
  return hasQueuedStates(index) ? isUpEdge(index) : isDownEdge(index);
}

bool CVelmoraInput::overrideKey(int key, int status) {
  // Status is masked to its low six bits: status 6 gives word 7, so push and down answer true.
  const uint32_t w = status == -1 ? 0u : ((static_cast<uint32_t>(status) & 63u) | kOverrideSet);
  if (key == -1) {
    std::fill(std::begin(overrides_), std::end(overrides_), w);
    return false;
  }
  // Any other negative key, or one past the array, changes nothing.
  if (key < 0 || key >= kOverrideCount) return true;
  overrides_[key] = w;
  return false;
}

}  // namespace velmora
