#pragma once
// A path string with its derived parts; searches bytes backwards, ignoring multibyte rules.

#include <string>

namespace velmora {

class CFileName {
 public:
  explicit CFileName(std::string path = {}, char separator = '\\');
  CFileName(std::string path, char separator, int charset);
  virtual ~CFileName() = default;

  const std::string& path() const { return path_; }
  void setPath(std::string path) { path_ = std::move(path); }
  char separator() const { return separator_; }
  int charset() const { return charset_; }

  std::string getDirectory() const;
  std::string getDirectoryWithSeparator() const;
  std::string getBaseName() const;
  std::string getExtension() const;
  std::string getPathWithoutExtension() const;

 private:
  std::string path_;
  char separator_;
  int charset_;
};

}  // namespace velmora
