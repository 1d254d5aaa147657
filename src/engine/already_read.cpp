/*
 * Records, per file, which non-negative tag indices have been inserted, as one growable bit vector
 * per file. insert caches the last file's vector so a run of inserts into one file skips the hash
 * lookup, while contains, indices and files read the map directly.
 */
#include "engine/already_read.h"

namespace velmora {

bool CAlreadyRead::insert(const std::string& file, int32_t index) {
  if (index < 0) return false;
  if (last_ == nullptr || lastFile_ != file) {
    // Pointers to unordered_map values survive rehashing, so last_ stays valid as other files are
    // added; only clear has to drop it.
    last_ = &sets_[file];
    lastFile_ = file;
  }
  std::vector<bool>& set = *last_;
  const auto slot = static_cast<std::size_t>(index);
  // Grows to half again past the slot: inserting 10 into an empty set resizes to 16.
  if (slot >= set.size()) set.resize(slot + 1 + slot / 2, false);
  if (set[slot]) return false;
  set[slot] = true;
  return true;
}

bool CAlreadyRead::contains(const std::string& file, int32_t index) const {
  const auto found = sets_.find(file);
  if (found == sets_.end() || index < 0) return false;
  const auto slot = static_cast<std::size_t>(index);
  return slot < found->second.size() && found->second[slot];
}

std::set<int32_t> CAlreadyRead::indices(const std::string& file) const {
  std::set<int32_t> out;
  const auto found = sets_.find(file);
  if (found == sets_.end()) return out;
  for (std::size_t i = 0; i < found->second.size(); ++i) {
    if (found->second[i]) out.insert(static_cast<int32_t>(i));
  }
  return out;
}

std::vector<std::string> CAlreadyRead::files() const {
  std::vector<std::string> out;
  for (const auto& entry : sets_) out.push_back(entry.first);
  return out;
}

}  // namespace velmora
