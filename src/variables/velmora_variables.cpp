/*
 * Extends the compute store with a stack of local frames, each itself a CVelmoraVariables. find
 * consults only the innermost frame and then the main map, while sets and removes act on the main
 * map alone. Sets skip unchanged values, so the global dirty flag rises only on a real change to a
 * "g." variable. serialize writes the quote characters, the game-namespace variables and then the
 * frames. deserialize reads them back in that order, and a frame being loaded stops before reading
 * frames of its own.
 */
#include "variables/velmora_variables.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "stream/serializer.h"

namespace velmora {

namespace {

bool hasPrefix(std::string_view name, std::string_view prefix) {
  return name.substr(0, prefix.size()) == prefix;
}

}  // namespace

CVariant* CVelmoraVariables::find(std::string_view name) {
  if (!frames_.empty()) {
    // Only the innermost frame is searched; outer frames are not.
    if (CVariant* local = frames_.back()->findHere(name)) return local;
  }
  return findHere(name);
}

void CVelmoraVariables::setInt(std::string_view name, int32_t n) {
  CVariant* current = findHere(name);
  // equalsInt compares numerically, so setting 16 over the string "0x10" counts as unchanged and
  // the value stays a string.
  if (current && current->equalsInt(n)) return;
  if (hasPrefix(name, "g.")) globalDirty_ = true;
  (current ? *current : findOrInsert(name)).setInt(n);
}

void CVelmoraVariables::setString(std::string_view name, std::string_view text) {
  CVariant* current = findHere(name);
  // An integer current value compares by its decimal text, so setting "5" over the integer 5 keeps
  // the integer.
  if (current && current->toString() == text) return;
  if (hasPrefix(name, "g.")) globalDirty_ = true;
  (current ? *current : findOrInsert(name)).setString(text);
}

void CVelmoraVariables::remove(std::string_view name) {
  if (name.empty()) {
    // Frames are left alone, and "g." variables go too.
    removeIf([](const std::string& key) { return !hasPrefix(key, "s."); });
    return;
  }
  removeGroup(name);
}

void CVelmoraVariables::clearGame() {
  // "t." variables are removed here as well, and they are not saved by serialize.
  removeIf([](const std::string& key) { return !hasPrefix(key, "g.") && !hasPrefix(key, "s."); });
}

void CVelmoraVariables::pushFrame() {
  frames_.push_back(std::make_unique<CVelmoraVariables>());
  // The flag makes deserialize of this frame stop before field 3.
  frames_.back()->isFrame_ = true;
}

void CVelmoraVariables::popFrame() {
  if (!frames_.empty()) frames_.pop_back();
}

CVelmoraVariables* CVelmoraVariables::topFrame() {
  return frames_.empty() ? nullptr : frames_.back().get();
}

void CVelmoraVariables::clearFrames() { frames_.clear(); }

// std::map orders the result by name.
std::map<std::string, std::string> CVelmoraVariables::listAll() const {
  std::map<std::string, std::string> all;
  for (const auto& [name, value] : map_) all.emplace(name, value.toString());
  return all;
}

void CVelmoraVariables::exportPrefix(CSerializer& serializer, int32_t key,
                                     std::string_view prefix) const {
  std::unordered_map<std::string, std::string> selected;
  for (const auto& [name, value] : map_) {
    if (hasPrefix(name, prefix)) selected.emplace(name, value.toString());
  }
  serializer.write(selected, key);
}

void CVelmoraVariables::importMap(CSerializer& serializer, int32_t key) {
  std::unordered_map<std::string, std::string> entries;
  // A nonzero read result leaves the store unchanged.
  if (serializer.read(entries, key)) return;
  for (const auto& [name, text] : entries) findOrInsert(name).setString(text);
}

// Field 1 holds the quote characters, field 2 the variables outside "g.", "s." and "t.", and field
// 3 the frame count followed by each frame written with this same method.
void CVelmoraVariables::serialize(CSerializer& serializer) const {
  std::string quoteText = quotes();
  serializer.write(std::vector<char>(quoteText.begin(), quoteText.end()), 1);
  std::unordered_map<std::string, std::string> game;
  for (const auto& [name, value] : map_) {
    if (!hasPrefix(name, "g.") && !hasPrefix(name, "s.") && !hasPrefix(name, "t.")) {
      game.emplace(name, value.toString());
    }
  }
  serializer.write(game, 2);
  serializer.beginField(3);
  serializer.write(static_cast<int32_t>(frames_.size()));
  for (const auto& frame : frames_) serializer.write(*frame);
}

void CVelmoraVariables::deserialize(CSerializer& serializer) {
  std::vector<char> quoteChars;
  if (!serializer.read(quoteChars, 1))
    setQuotes(std::string_view(quoteChars.data(), quoteChars.size()));
  // Clearing before reading means game variables absent from the save do not survive the load.
  clearGame();
  std::unordered_map<std::string, std::string> game;
  if (!serializer.read(game, 2)) {
    for (const auto& [name, text] : game) findOrInsert(name).setString(text);
  }
  // If field 3 is missing, the frames already present are kept.
  if (isFrame_ || serializer.seekField(3)) return;
  int32_t count = -1;
  if (serializer.read(count) || count < 0) return;
  // Every frame takes at least its three counts, so a damaged count cannot run away.
  constexpr int32_t kMinimumFrameBytes = 12;
  // For example, 100 remaining bytes allow at most 8 frames whatever count was stored.
  count = std::min(count, serializer.stream()->remaining() / kMinimumFrameBytes);
  frames_.clear();
  for (int32_t i = 0; i < count; ++i) {
    pushFrame();
    serializer.read(*frames_.back());
  }
}

}  // namespace velmora
