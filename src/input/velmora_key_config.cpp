#include "input/velmora_key_config.h"

#include <initializer_list>

#include "stream/serializer.h"

namespace velmora {

namespace {
struct DefaultRole {
  int32_t role;
  std::initializer_list<int32_t> keys;  // 136 and 137 stand for the wheel directions
};

const DefaultRole kDefaults[] = {
    {0, {1, 13, 137}},
    {1, {2, 27, 139}},
    {2, {2, 27, 139}},
    {3, {32, 154}},
    // Showing the text again and stopping auto mode take any key a reader might press.
    {4, {1, 2, 13, 16, 17, 27, 32, 38, 40, 65, 139, 140, 143, 151, 152, 153, 154, 136, 137}},
    {5, {38, 151, 136}},
    {6, {2, 27, 139}},
    {7, {38, 151, 136}},
    {8, {40, 153, 137}},
    {9, {65, 143}},
    {10, {1, 2, 13, 16, 17, 27, 32, 38, 40, 65, 139, 140, 143, 151, 152, 153, 154, 136, 137}},
    {11, {2, 16, 17, 27, 32, 38, 40, 65, 139, 140, 143, 151, 152, 153, 154, 136}},
    {12, {16, 152}},
    {13, {1, 2, 13, 16, 17, 27, 32, 38, 40, 65, 139, 151, 153, 154, 136, 137}},
    {14, {17}},
    // Added after the table: stopping a skip takes the same keys as showing the text, and
    // three fingers hold control skip too.
    {13, {143, 152, 140}},
    {14, {140}},
};
}  // namespace

CVelmoraKeyConfig::CVelmoraKeyConfig(CInputBase* input) : CKeyConfig(input) {
  for (const DefaultRole& entry : kDefaults) {
    for (int32_t key : entry.keys) addKey(entry.role, key);
  }
}

bool CVelmoraKeyConfig::roleTriggered(int32_t role) {
  if (!roleDecided(role)) return false;
  // Alt+Enter switches full screen; it never counts as a role.
  const auto found = keys_.find(role);
  if (found != keys_.end() && found->second.count(CInputBase::kKeyEnter) != 0 &&
      input_ != nullptr && input_->isDown(CInputBase::kKeyAlt) &&
      input_->isDownEdge(CInputBase::kKeyEnter)) {
    return false;
  }
  return true;
}

void CVelmoraKeyConfig::serialize(CSerializer& serializer) const { serializer.write(keys_, 0); }

void CVelmoraKeyConfig::deserialize(CSerializer& serializer) { serializer.read(keys_, 0); }

}  // namespace velmora
