#include "platform/shared_library.h"

#include <dlfcn.h>

namespace velmora::platform {

CSharedLibrary::~CSharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool CSharedLibrary::open(const std::string& path, std::string& error) {
  // dlopen searches the library path for names without a slash; "./" keeps it to the file.
  return load(path.find('/') == std::string::npos ? "./" + path : path, RTLD_NOW | RTLD_LOCAL,
              error);
}

bool CSharedLibrary::openInstalled(const std::string& soname, std::string& error) {
  // Never unloaded: such libraries may leave threads, handlers or allocations behind.
  return load(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE, error);
}

bool CSharedLibrary::load(const std::string& file, int flags, std::string& error) {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
  dlerror();
  handle_ = dlopen(file.c_str(), flags);
  if (handle_ == nullptr) {
    const char* message = dlerror();
    error = message != nullptr ? message : "cannot load " + file;
    return true;
  }
  return false;
}

void* CSharedLibrary::symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace velmora::platform
