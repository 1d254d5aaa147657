/*
 * Runs text functions exported by shared libraries found in one host folder. call checks the
 * module name, then loads the library on first use through findModule and keeps it in a map for
 * the life of the process. It then looks up the method, passes it the parameter and copies out the
 * returned text before handing it back to the library's "Delete". One mutex guards the folder and
 * the map, so plugin calls run one at a time.
 */
#include "lua/native_plugins.h"

#include <cstring>
#include <vector>

#include "file/host_path.h"

namespace velmora {

namespace {
using PluginFunction = const char* (*)(const char*);
using PluginDelete = void (*)(const char*);

// ORing with 0x20 turns an ASCII capital into lower case, so ".DLL" and ".Dll" match as well as
// ".dll".
bool endsWithDll(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'l' &&
         (tail[3] | 0x20) == 'l';
}
}  // namespace

CNativePlugins& nativePlugins() {
  static CNativePlugins plugins;
  return plugins;
}

void CNativePlugins::setFolder(std::string hostFolder) {
  std::lock_guard<std::mutex> lock(mutex_);
  folder_ = hostFolder.empty() ? "." : std::move(hostFolder);
}

bool CNativePlugins::isSafeModuleName(const std::string& module) {
  return !module.empty() && module.find('/') == std::string::npos &&
         module.find('\\') == std::string::npos && module.find("..") == std::string::npos &&
         module.find('\0') == std::string::npos;
}

// Reads folder_ without locking; call invokes it with the mutex held. "Foo.DLL" tries "Foo.DLL"
// then "Foo.so", "foo" tries "foo" then "foo.so", and "foo.txt" tries only itself.
std::string CNativePlugins::findModule(const std::string& module, int charset) const {
  const std::string name = hostPathAsWritten(module, charset);
  std::vector<std::string> candidates{name};
  if (endsWithDll(name)) {
    candidates.push_back(name.substr(0, name.size() - 4) + ".so");
  } else if (name.find('.') == std::string::npos) {
    candidates.push_back(name + ".so");
  }
  for (const std::string& candidate : candidates) {
    std::string entry = matchHostEntry(folder_, candidate);
    if (!entry.empty()) return folder_ + "/" + entry;
  }
  return {};
}

CNativePlugins::Status CNativePlugins::call(const std::string& module, const std::string& method,
                                            const std::string& param, int charset,
                                            std::string& result, std::string& error) {
  result.clear();
  // Checked on the name as given and before the lock, so a refused name never touches the folder
  // or the cache.
  if (!isSafeModuleName(module)) return Status::Refused;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = libraries_.find(module);
  if (found == libraries_.end()) {
    const std::string path = findModule(module, charset);
    // A failed lookup or load is not cached, so each later call with that name tries again.
    if (path.empty()) return Status::NotFound;
    auto library = std::make_unique<platform::CSharedLibrary>();
    if (library->open(path, error)) return Status::LoadFailed;
    found = libraries_.emplace(module, std::move(library)).first;
  }
  const platform::CSharedLibrary& library = *found->second;
  auto function = reinterpret_cast<PluginFunction>(library.symbol(method.c_str()));
  if (function == nullptr) return Status::Called;
  const char* text = function(param.c_str());
  if (text == nullptr) return Status::Called;
  // The text belongs to the library; without its "Delete" it cannot be freed, and a
  // result that leaks on every call is not taken.
  auto release = reinterpret_cast<PluginDelete>(library.symbol("Delete"));
  if (release == nullptr) return Status::Called;
  // The text must end in a NUL; it is copied before release hands it back to the library.
  result.assign(text, std::strlen(text));
  release(text);
  return Status::Called;
}

}  // namespace velmora
