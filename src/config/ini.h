#pragma once
// Reader of configuration files (system.ini, tag.ini): sections of key = value lines.

#include <map>
#include <string>

namespace velmora {

class CIni {
 public:
  using Section = std::map<std::string, std::string>;

  explicit CIni(int charset);
  void setCharset(int charset) { charset_ = charset; }
  // Replaces the whole content; stops at the first NUL byte.
  void parse(const std::string& text);

  std::string value(const std::string& section, const std::string& key) const;
  std::string valueOr(const std::string& section, const std::string& key,
                      const std::string& fallback) const;
  int intOr(const std::string& section, const std::string& key, int fallback) const;
  bool boolOr(const std::string& section, const std::string& key, bool fallback) const;
  const std::map<std::string, Section>& sections() const { return sections_; }

 private:
  int charset_;
  std::map<std::string, Section> sections_;
};

}  // namespace velmora
