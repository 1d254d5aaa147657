#pragma once
// A flat store of named variants. Names are byte strings compared byte for byte; a dot
// matters only to remove, which treats "A.x" variables as members of a group A.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "variables/variant.h"

namespace velmora {

// Hash and equality that accept string views, so lookups need not build a std::string.
struct VariableNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};

class CVariables {
 public:
  using Map = std::unordered_map<std::string, CVariant, VariableNameHash, std::equal_to<>>;

  CVariables() = default;
  virtual ~CVariables() = default;
  CVariables(const CVariables&) = delete;
  CVariables& operator=(const CVariables&) = delete;

  // The stored variant, or nullptr. Reading never creates a variable.
  virtual CVariant* find(std::string_view name);
  // 0 / "" when absent.
  virtual int32_t getInt(std::string_view name);
  virtual std::string getString(std::string_view name);
  // Find or insert, then set.
  virtual void setInt(std::string_view name, int32_t n);
  virtual void setString(std::string_view name, std::string_view text);
  // "" removes everything; an existing name removes only itself; otherwise every
  // "name." member goes.
  virtual void remove(std::string_view name);

  // This store's own map, without any override in between.
  CVariant* findHere(std::string_view name);
  CVariant& findOrInsert(std::string_view name);
  const Map& map() const { return map_; }

 protected:
  // Removes every entry for which drop(name) is true.
  template <typename Pred>
  void removeIf(Pred drop) {
    for (auto it = map_.begin(); it != map_.end();) {
      if (drop(it->first))
        it = map_.erase(it);
      else
        ++it;
    }
  }
  void removeGroup(std::string_view name);

  Map map_;
};

}  // namespace velmora
