/*
 * Converts the string values of layer-tag parameters into typed values and applies the shared
 * display properties. The number parsers always return a value: text that is not a number reads as
 * 0 through atof, strtol or strtoul. applyDisplayProperties looks up each known key with findParam
 * and sets the matching property on the object. Along the way it converts alpha from 0..255 to
 * 0..1 and scales from percent to a factor.
 */
#include "engine/layer_tags/layer_tag_params.h"

#include <cstdint>
#include <cstdlib>

#include "display/display_object.h"

namespace velmora {

// Every value except "0" is true, including "false" and "00".
bool paramBool(const std::string& value) { return value != "0"; }

float paramFloat(const std::string& value) { return float(std::atof(value.c_str())); }

int32_t paramInt(const std::string& value) {
  // atoi's overflow is undefined; strtol saturates and is then clamped.
  const long v = std::strtol(value.c_str(), nullptr, 10);
  // For example, "3000000000" gives INT32_MAX and "-3000000000" gives INT32_MIN, where strtol's
  // long holds the full value.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

TColor parseColor(const std::string& value) {
  TColor color;
  // strtoul in base 16 accepts an optional 0x prefix itself, so "0xFF8000" and "FF8000" read the
  // same raw value.
  const uint32_t raw = uint32_t(std::strtoul(value.c_str(), nullptr, 16));
  const bool prefixed =
      value.size() == 8 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  // "FF8000" gives 0xFFFF8000 and is opaque, and "80FF8000" stays 0x80FF8000. A short form such as
  // "FFF" goes to the else branch and becomes 0x00000FFF, with alpha byte 0.
  if (value.size() == 6 || prefixed) {
    color.argb = 0xFF000000u | (raw & 0xFFFFFFu);
    color.opaque = true;
  } else {
    color.argb = raw;
  }
  return color;
}

std::vector<std::string> splitParamList(const std::string& value) {
  // The list starts with one field, so text without commas gives one field and "a," gives two.
  // "1\,5,2" splits into "1,5" and "2", and a trailing backslash is kept as a literal character.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      fields.back() += value[++i];
    } else if (value[i] == ',') {
      fields.emplace_back();
    } else {
      fields.back() += value[i];
    }
  }
  return fields;
}

int32_t layerModeFromName(const std::string& name) {
  if (name == "normal") return 0;
  if (name == "add") return 1;
  if (name == "multiply") return 2;
  if (name == "screen") return 4;
  return -1;
}

const std::string* findParam(const TagParams& params, const char* key) {
  auto it = params.find(key);
  return it == params.end() ? nullptr : &it->second;
}

void applyDisplayProperties(IDisplayObject& object, const TagParams& params) {
  if (const std::string* v = findParam(params, "left")) object.setX(paramFloat(*v));
  if (const std::string* v = findParam(params, "top")) object.setY(paramFloat(*v));
  if (const std::string* v = findParam(params, "alpha")) object.setAlpha(paramFloat(*v) / 255.0f);
  if (const std::string* v = findParam(params, "anchorx")) object.setAnchorX(paramFloat(*v));
  if (const std::string* v = findParam(params, "anchory")) object.setAnchorY(paramFloat(*v));
  if (const std::string* v = findParam(params, "rotate")) object.setRotate(paramFloat(*v));
  if (const std::string* v = findParam(params, "xscale")) {
    object.setXScale(paramFloat(*v) / 100.0f);
  }
  if (const std::string* v = findParam(params, "yscale")) {
    object.setYScale(paramFloat(*v) / 100.0f);
  }
  if (const std::string* v = findParam(params, "reversex")) object.setReverseX(paramBool(*v));
  if (const std::string* v = findParam(params, "reversey")) object.setReverseY(paramBool(*v));
  if (const std::string* v = findParam(params, "clip")) {
    const std::vector<std::string> f = splitParamList(*v);
    if (f.size() == 4) {
      // clip is stored as written, taken as x, y, width, height, unlike lyprop's dragarea, which
      // converts corner coordinates.
      object.setClipRect(
          TRect<float>(paramFloat(f[0]), paramFloat(f[1]), paramFloat(f[2]), paramFloat(f[3])));
    }
  }
  if (const std::string* v = findParam(params, "layermode")) {
    const int32_t mode = layerModeFromName(*v);
    // An unknown mode name leaves the current mode unchanged instead of setting -1.
    if (mode >= 0) object.setLayerMode(mode);
  }
  if (const std::string* v = findParam(params, "negative")) object.setNegative(paramBool(*v));
  if (const std::string* v = findParam(params, "grayscale")) object.setGrayscale(paramBool(*v));
  if (const std::string* v = findParam(params, "colormultiply")) {
    // This is read as plain hexadecimal with no RRGGBB rule, so "FF8000" stays 0x00FF8000 here,
    // unlike parseColor.
    object.setColorMultiply(uint32_t(std::strtoul(v->c_str(), nullptr, 16)));
  }
  if (const std::string* v = findParam(params, "visible")) object.setVisible(paramBool(*v));
}

}  // namespace velmora
