/*
 * Stores variants by name in one hash map. The getters go through the virtual find, so an override
 * such as frame lookup also changes what getInt and getString see, while the setters always write
 * this map through findOrInsert. remove either clears the map or hands the name to removeGroup.
 */
#include "variables/variables.h"

namespace velmora {

CVariant* CVariables::find(std::string_view name) { return findHere(name); }

int32_t CVariables::getInt(std::string_view name) {
  CVariant* v = find(name);
  return v ? v->toInt() : 0;
}

std::string CVariables::getString(std::string_view name) {
  CVariant* v = find(name);
  return v ? v->toString() : std::string();
}

void CVariables::setInt(std::string_view name, int32_t n) { findOrInsert(name).setInt(n); }

void CVariables::setString(std::string_view name, std::string_view text) {
  findOrInsert(name).setString(text);
}

void CVariables::remove(std::string_view name) {
  if (name.empty()) {
    map_.clear();
    return;
  }
  removeGroup(name);
}

CVariant* CVariables::findHere(std::string_view name) {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : &it->second;
}

// The lookup by string_view comes first, so a std::string key is built only when a new entry is
// inserted.
CVariant& CVariables::findOrInsert(std::string_view name) {
  auto it = map_.find(name);
  if (it != map_.end()) return it->second;
  return map_.emplace(std::string(name), CVariant()).first->second;
}

// An exact match removes only that entry. Otherwise every "name." key goes: removing "arr" deletes
// "arr.size" and "arr.0" but keeps "array.x", whose character after "arr" is 'a', not '.'.
void CVariables::removeGroup(std::string_view name) {
  auto it = map_.find(name);
  if (it != map_.end()) {
    map_.erase(it);
    return;
  }
  removeIf([name](const std::string& key) {
    return key.size() > name.size() && key[name.size()] == '.' &&
           std::string_view(key).substr(0, name.size()) == name;
  });
}

}  // namespace velmora
