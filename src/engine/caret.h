#pragma once
// The execution context: where the interpreter is, what it waits for and the tags queued
// before the next scenario tag. Copied whole onto and off the call stack.

#include <cstdint>
#include <deque>
#include <string>

#include "script/script_block.h"
#include "stream/serializable.h"

namespace velmora {

// Known to the engine as CVelmora::CCaret.
class CVelmoraCaret final : public ISerializable {
 public:
  CVelmoraCaret() = default;
  CVelmoraCaret(std::string startFile, int32_t startIndex)
      : file(std::move(startFile)), index(startIndex) {}

  bool anyWaitFlag() const {
    return waitTime || waitTextTween || waitTextClearTween || waitSound || waitVideo;
  }
  void clearWaits();

  // A saved game never resumes inside a transient wait: see storedStates().
  void serialize(CSerializer& serializer) const override;
  void deserialize(CSerializer& serializer) override;
  // The (state, previous state) pair a saved game records for this context.
  std::pair<int32_t, int32_t> storedStates() const;

  std::string file;
  int32_t index = 0;
  uint32_t waitUntil = 0;
  bool waitTime = false;
  bool waitTextTween = false;
  bool waitTextClearTween = false;
  bool waitSound = false;
  std::string waitSoundName;
  uint32_t waitSoundHandle = 0;
  bool waitVideo = false;
  std::string waitVideoName;
  std::deque<CScriptBlock> pending;
  CScriptBlock block;
  int32_t state = 0;
  int32_t prevState = 0;
};

}  // namespace velmora
