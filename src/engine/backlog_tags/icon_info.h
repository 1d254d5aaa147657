#pragma once
// A layer shown while a mode is on (the backlog's indicator, auto mode's), as saved games
// keep it: whether it is enabled and the layer's path.

#include <map>
#include <string>

#include "stream/serializable.h"

namespace velmora {

class CIconInfo final : public ISerializable {
 public:
  CIconInfo() = default;
  CIconInfo(bool isEnabled, std::string path) : enabled(isEnabled), layer(std::move(path)) {}

  void serialize(CSerializer& serializer) const override;
  void deserialize(CSerializer& serializer) override;

  // The engine keeps an indicator as its path, empty when disabled.
  static std::map<std::string, CIconInfo> fromPaths(
      const std::map<std::string, std::string>& paths);
  static std::map<std::string, std::string> toPaths(const std::map<std::string, CIconInfo>& icons);

  bool enabled = false;
  std::string layer;
};

}  // namespace velmora
