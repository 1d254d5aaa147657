#include "engine/caret.h"

#include "stream/serializer.h"

namespace velmora {

namespace {
// Field ids of the saved context. The queue has no id of its own in older saves; it is
// kept under 6 here so that it can be found by key like the rest.
constexpr int32_t kFieldState = 1;
constexpr int32_t kFieldPrevState = 2;
constexpr int32_t kFieldFile = 3;
constexpr int32_t kFieldIndex = 4;
constexpr int32_t kFieldWaitUntil = 5;
constexpr int32_t kFieldPending = 6;
constexpr int32_t kFieldBlock = 8;
// States above this are modes (hide, backlog, video, ...) that are not resumed.
constexpr int32_t kLastResumableState = 4;
}  // namespace

void CVelmoraCaret::clearWaits() {
  waitUntil = 0;
  waitTime = waitTextTween = waitTextClearTween = waitSound = waitVideo = false;
  waitSoundName.clear();
  waitSoundHandle = 0;
  waitVideoName.clear();
}

std::pair<int32_t, int32_t> CVelmoraCaret::storedStates() const {
  if (anyWaitFlag()) return {0, state};
  if (state > kLastResumableState) return {prevState, prevState};
  return {state, prevState};
}

void CVelmoraCaret::serialize(CSerializer& serializer) const {
  const auto [storedState, storedPrev] = storedStates();
  serializer.write(storedState, kFieldState);
  serializer.write(storedPrev, kFieldPrevState);
  serializer.writeString(file, kFieldFile);
  serializer.write(index, kFieldIndex);
  serializer.write(pending, kFieldPending);
  serializer.write(block, kFieldBlock);
}

void CVelmoraCaret::deserialize(CSerializer& serializer) {
  serializer.read(state, kFieldState);
  serializer.read(prevState, kFieldPrevState);
  serializer.readString(file, kFieldFile);
  serializer.read(index, kFieldIndex);
  serializer.read(waitUntil, kFieldWaitUntil);
  serializer.read(pending, kFieldPending);
  serializer.read(block, kFieldBlock);
}

}  // namespace velmora
