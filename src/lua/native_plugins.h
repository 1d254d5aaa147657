#pragma once
// Native plug-ins: shared libraries of the game that export functions taking and
// returning text. Only files inside the plug-in folder (the game folder) are loaded, named
// by a bare file name; libraries stay loaded until the program ends.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/shared_library.h"

namespace velmora {

class CNativePlugins final {
 public:
  // The host folder plug-ins are looked up in; "." (the game folder) unless set.
  void setFolder(std::string hostFolder);

  enum class Status { Called, Refused, NotFound, LoadFailed };

  // Calls `method` of `module` with `param` and sets `result` to its text: empty when the
  // module or the function is missing, the function returns null or the library exports
  // no "Delete" to free the text with. A load failure leaves the loader's message in
  // `error`.
  Status call(const std::string& module, const std::string& method, const std::string& param,
              int charset, std::string& result, std::string& error);

  // A module name is a file name in the plug-in folder: no separators, no "..".
  static bool isSafeModuleName(const std::string& module);
  // The file of the folder that `module` names: the name itself, "x.dll" as "x.so", or
  // the name + ".so", each matched without regard to case; empty when none exists.
  std::string findModule(const std::string& module, int charset) const;

 private:
  std::mutex mutex_;
  std::string folder_ = ".";
  std::unordered_map<std::string, std::unique_ptr<platform::CSharedLibrary>> libraries_;
};

// The process-wide plug-in registry.
CNativePlugins& nativePlugins();

}  // namespace velmora
