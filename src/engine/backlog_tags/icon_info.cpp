/*
 * Converts indicator layers between the engine's path-only maps and the saved form, and writes or
 * reads each icon's enabled flag and layer path under field ids 1 and 2.
 */
#include "engine/backlog_tags/icon_info.h"

#include "stream/serializer.h"

namespace velmora {

void CIconInfo::serialize(CSerializer& serializer) const {
  serializer.write(enabled, 1);
  serializer.writeString(layer, 2);
}

void CIconInfo::deserialize(CSerializer& serializer) {
  serializer.read(enabled, 1);
  serializer.readString(layer, 2);
}

std::map<std::string, CIconInfo> CIconInfo::fromPaths(
    const std::map<std::string, std::string>& paths) {
  std::map<std::string, CIconInfo> icons;
  // An empty path becomes a disabled icon with an empty layer.
  for (const auto& [name, path] : paths) icons.emplace(name, CIconInfo(!path.empty(), path));
  return icons;
}

std::map<std::string, std::string> CIconInfo::toPaths(
    const std::map<std::string, CIconInfo>& icons) {
  std::map<std::string, std::string> paths;
  // A disabled icon maps back to an empty path, so toPaths(fromPaths(m)) gives back m.
  for (const auto& [name, icon] : icons) paths.emplace(name, icon.enabled ? icon.layer : "");
  return paths;
}

}  // namespace velmora
