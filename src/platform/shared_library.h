#pragma once
// A shared library loaded at run time: native plug-ins from an explicit path, and
// installed libraries only some games need.

#include <string>

namespace velmora::platform {

class CSharedLibrary final {
 public:
  CSharedLibrary() = default;
  ~CSharedLibrary();
  CSharedLibrary(const CSharedLibrary&) = delete;
  CSharedLibrary& operator=(const CSharedLibrary&) = delete;

  // Loads the file at `path` (never searched for on the system's library path: a path
  // without a '/' is taken relative to the current folder). True on failure, with the
  // loader's message in `error`.
  bool open(const std::string& path, std::string& error);
  // Loads a library installed on the system by its file name (a soname such as
  // "libz.so.1"), searched for on the system's library path; it stays loaded until the
  // process ends. True on failure.
  bool openInstalled(const std::string& soname, std::string& error);
  // The address of an exported symbol, or null.
  void* symbol(const char* name) const;
  bool isOpen() const { return handle_ != nullptr; }

 private:
  bool load(const std::string& file, int flags, std::string& error);

  void* handle_ = nullptr;
};

}  // namespace velmora::platform
