#include "platform/shared_library.h"

#include <dlfcn.h>

namespace velmora::platform {

CSharedLibrary::~CSharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool CSharedLibrary::open(const std::string& path, std::string& error) {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
  // dlopen searches the library path for names without a slash; "./" keeps it to the file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
