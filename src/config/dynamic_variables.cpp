/*
 * The process-wide store is a singleton created on first use, holding one variant per key. All
 * getters share the read template. Setters assign through operator[], so setting a key with a
 * value of another kind replaces its kind instead of throwing.
 */
#include "config/dynamic_variables.h"

#include <stdexcept>

namespace velmora {

namespace {

// The store lives from the first instance() call until destroyInstance().
std::unique_ptr<CDynamicVariables>& storage() {
  // A function-local static pointer lets the store be destroyed and made again: instance() after
  // destroyInstance() returns a new, empty store.
  static std::unique_ptr<CDynamicVariables> store;
  return store;
}

template <typename T, typename Values>
T read(const Values& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return T{};
  if (const T* value = std::get_if<T>(&it->second)) return *value;
  // A wrong kind throws instead of reading as a default; for example, getInt("ini.Charset") throws
  // once loadSystemIni has stored it as a string.
  throw std::logic_error("configuration key of another kind: " + key);
}

}  // namespace

CDynamicVariables& CDynamicVariables::instance() {
  auto& store = storage();
  if (!store) store = std::make_unique<CDynamicVariables>();
  return *store;
}

void CDynamicVariables::destroyInstance() { storage().reset(); }

std::string CDynamicVariables::getString(const std::string& key) const {
  return read<std::string>(values_, key);
}

int CDynamicVariables::getInt(const std::string& key) const { return read<int>(values_, key); }

bool CDynamicVariables::getBool(const std::string& key) const { return read<bool>(values_, key); }

CDynamicVariables::StringMap CDynamicVariables::getMap(const std::string& key) const {
  return read<StringMap>(values_, key);
}

void CDynamicVariables::setString(const std::string& key, std::string value) {
  values_[key] = std::move(value);
}

void CDynamicVariables::setInt(const std::string& key, int value) { values_[key] = value; }

void CDynamicVariables::setBool(const std::string& key, bool value) { values_[key] = value; }

void CDynamicVariables::setMap(const std::string& key, StringMap value) {
  values_[key] = std::move(value);
}

}  // namespace velmora
