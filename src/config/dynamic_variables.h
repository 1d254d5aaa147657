#pragma once
// Process-wide configuration store: ini.* keys, command line and start-up paths.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

namespace velmora {

class CDynamicVariables {
 public:
  using StringMap = std::map<std::string, std::string>;

  static CDynamicVariables& instance();
  static void destroyInstance();

  // Absent keys read as "", 0, false, {}; a present key of another kind throws
  // std::logic_error (a programming error).
  std::string getString(const std::string& key) const;
  int getInt(const std::string& key) const;
  bool getBool(const std::string& key) const;
  StringMap getMap(const std::string& key) const;
  bool has(const std::string& key) const { return values_.count(key) != 0; }

  void setString(const std::string& key, std::string value);
  void setInt(const std::string& key, int value);
  void setBool(const std::string& key, bool value);
  void setMap(const std::string& key, StringMap value);

 private:
  using Value = std::variant<bool, int, std::string, StringMap>;
  std::unordered_map<std::string, Value> values_;
};

}  // namespace velmora
