#pragma once
// The scenario tags executed at least once, per file. Kept as bit vectors indexed by tag
// so that the check on every executed tag costs no allocation.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

class CAlreadyRead final {
 public:
  // Adds index; true when it was not in the set yet.
  bool insert(const std::string& file, int32_t index);
  bool contains(const std::string& file, int32_t index) const;
  // The indices of one file, for the global save file.
  std::set<int32_t> indices(const std::string& file) const;
  std::vector<std::string> files() const;
  void clear() {
    sets_.clear();
    lastFile_.clear();
    last_ = nullptr;
  }

 private:
  std::unordered_map<std::string, std::vector<bool>> sets_;
  // The last file used, so that running through one file needs no hash lookup.
  std::string lastFile_;
  std::vector<bool>* last_ = nullptr;
};

}  // namespace velmora
