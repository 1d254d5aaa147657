#pragma once
// A shared library loaded from an explicit path, for native plug-ins.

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
  // The address of an exported symbol, or null.
  void* symbol(const char* name) const;
  bool isOpen() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

}  // namespace velmora::platform
