#pragma once
// The engine's input: the game window's input plus per-frame overrides that scripts set.

#include <cstdint>

#include "input/input.h"

namespace velmora {

class CVelmoraInput final : public CInput {
 public:
  static constexpr int kOverrideCount = kKeyJoystickEnd;
  // Bits of an override word: which queries answer true; kOverrideSet marks the word.
  enum OverrideBit : uint32_t {
    kOverrideSet = 1,
    kOverridePush = 2,
    kOverrideDown = 4,
    kOverrideDownEdge = 8,
    kOverrideUpEdge = 16,
    kOverrideDecide = 32,
  };

  using CInput::CInput;

  // Polls, then forgets every override.
  void update(uint32_t now) override;
  bool isPush(int index) override;
  bool isDown(int index) override;
  bool isDownEdge(int index) override;
  bool isUpEdge(int index) override;
  bool isDecide(int index) override;

  // Until the next update, the queries of `key` (0-319, or -1 for all) answer the bits of
  // `status` (-1 removes the override). True when the key is out of range.
  bool overrideKey(int key, int status);
  uint32_t overrideWord(int index) const;

 private:
  // The override word of the index, 0 when it has none.
  uint32_t word(int index) const;

  uint32_t overrides_[kOverrideCount] = {};
};

}  // namespace velmora
