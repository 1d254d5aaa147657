/*
 * Reports whether a GPU device node exists under devRoot: an "nvidiactl" node, or a "card" or
 * "renderD" entry in its "dri" folder.
 */
#include "platform/graphics_device.h"

#include <filesystem>
#include <system_error>

namespace velmora::platform {

bool hasGraphicsDevice(const std::string& devRoot) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::exists(fs::path(devRoot) / "nvidiactl", error)) return true;
  // A missing or unreadable dri folder sets error and ends the loop, which counts as no device.
  for (fs::directory_iterator it(fs::path(devRoot) / "dri", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return false;
}

}  // namespace velmora::platform
