#pragma once
// Reading layer-tag parameters: booleans, numbers, colours, lists, and the display
// properties shared by lyprop and anime.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora {

class IDisplayObject;

using TagParams = std::map<std::string, std::string>;

// False exactly for "0".
bool paramBool(const std::string& value);
float paramFloat(const std::string& value);
int32_t paramInt(const std::string& value);

struct TColor {
  uint32_t argb = 0;
  // Written as RRGGBB (6 digits, or 8 with a 0x prefix): alpha forced to 0xFF.
  bool opaque = false;
};
// Hexadecimal colour: 6 digits or 0x + 6 digits are RRGGBB with alpha 0xFF, anything
// else is AARRGGBB as written.
TColor parseColor(const std::string& value);

// Splits at ',' with '\' escaping the next character.
std::vector<std::string> splitParamList(const std::string& value);

// "normal", "add", "multiply", "screen" -> 0, 1, 2, 4; -1 for anything else.
int32_t layerModeFromName(const std::string& name);

// The value of key, or null when absent.
const std::string* findParam(const TagParams& params, const char* key);

// Applies, in order and only when present: left, top, alpha, anchorx, anchory, rotate,
// xscale, yscale, reversex, reversey, clip, layermode, negative, grayscale,
// colormultiply, visible.
void applyDisplayProperties(IDisplayObject& object, const TagParams& params);

}  // namespace velmora
