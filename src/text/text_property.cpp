/*
 * Reads and writes the text settings record as name and value text. set looks the name up in a
 * table of float fields, then a table of flag fields, then a chain of special cases. It scales
 * percent and 0–255 values down as it stores them. toText writes every field out, scaled back up
 * to the units set takes. defaultFace and convertDefaultFaces keep the built-in face name in step
 * with the layer's charset.
 */
#include "text/text_property.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "file/encoding.h"
#include "file/process_state.h"

namespace velmora {

namespace {

// ＭＳ ゴシック in Shift_JIS.
constexpr char kDefaultFaceSjis[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

constexpr std::array<std::pair<std::string_view, int32_t>, 4> kLayerModes{{
    {"normal", 0},
    {"add", 1},
    {"multiply", 2},
    {"screen", 4},
}};

constexpr std::array<std::string_view, 4> kAlignWords{"left", "center", "right", "equalize"};

// In the order the text form writes them.
constexpr std::array<std::pair<std::string_view, uint32_t>, 7> kStyleWords{{
    {"single", kTextSingle},
    {"shadow", kTextShadow},
    {"outline", kTextOutline},
    {"bold", kTextBold},
    {"italic", kTextItalic},
    {"underline", kTextUnderline},
    {"strikeout", kTextStrikeout},
}};

// Text that is not a number gives 0, because strtof and strtol return 0 when nothing converts.
float toFloat(std::string_view value) { return std::strtof(std::string(value).c_str(), nullptr); }
int toInt(std::string_view value) {
  return static_cast<int>(std::strtol(std::string(value).c_str(), nullptr, 10));
}
// Example: both "FF8000" and "0xFF8000" give 0xFF8000.
uint32_t toHex(std::string_view value) {
  // strtoul skips a "0x" prefix itself in base 16.
  return static_cast<uint32_t>(std::strtoul(std::string(value).c_str(), nullptr, 16));
}

// Splits on commas and ORs in the bit of each known word; unknown words and empty parts add
// nothing. Example: "bold,italic" gives 0x18, and "outline_shadow" sets both shadow and outline.
uint32_t toStyle(std::string_view value) {
  uint32_t bits = 0;
  while (true) {
    const std::size_t comma = value.find(',');
    const std::string_view word = value.substr(0, comma);
    if (word == "outline_shadow") bits |= kTextShadow | kTextOutline;
    for (const auto& [name, bit] : kStyleWords) {
      if (word == name) bits |= bit;
    }
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return bits;
}

std::string number(float value) {
  char buffer[64];
  // Nine significant digits are enough for any float to read back as the same value.
  std::snprintf(buffer, sizeof buffer, "%.9g", value);
  return buffer;
}

std::string hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%X", value);
  return buffer;
}

}  // namespace

std::string CTextProperty::defaultFace() { return kDefaultFaceSjis; }

void CTextProperty::convertDefaultFaces(int charset) {
  if (charset != kCharsetUtf8) return;
  const std::string sjis = defaultFace();
  // Only a face still equal to the Shift_JIS default is converted; a face set by the script stays
  // as given.
  if (face == sjis) face = sjisToUtf8(sjis);
  if (rubyFace == sjis) rubyFace = sjisToUtf8(sjis);
}

bool CTextProperty::set(std::string_view name, std::string_view value) {
  struct FloatField {
    std::string_view name;
    float CTextProperty::*field;
    float divisor;
  };
  static constexpr FloatField kFloats[] = {
      {"left", &CTextProperty::left, 1.0f},
      {"top", &CTextProperty::top, 1.0f},
      {"width", &CTextProperty::width, 1.0f},
      {"height", &CTextProperty::height, 1.0f},
      {"entireanchorx", &CTextProperty::entireAnchorX, 1.0f},
      {"entireanchory", &CTextProperty::entireAnchorY, 1.0f},
      {"entirealpha", &CTextProperty::entireAlpha, 255.0f},
      {"entirexscale", &CTextProperty::entireXScale, 100.0f},
      {"entireyscale", &CTextProperty::entireYScale, 100.0f},
      {"entirerotate", &CTextProperty::entireRotate, 1.0f},
      {"alpha", &CTextProperty::alpha, 255.0f},
      {"xscale", &CTextProperty::xScale, 100.0f},
      {"yscale", &CTextProperty::yScale, 100.0f},
      {"rotate", &CTextProperty::rotate, 1.0f},
      {"spacetop", &CTextProperty::spaceTop, 1.0f},
      {"spacemiddle", &CTextProperty::spaceMiddle, 1.0f},
      {"spacebottom", &CTextProperty::spaceBottom, 1.0f},
      {"kerning", &CTextProperty::kerning, 1.0f},
      {"rubykerning", &CTextProperty::rubyKerning, 1.0f},
  };
  for (const FloatField& f : kFloats) {
    if (name == f.name) {
      // Example: entirealpha 128 stores 128 / 255, about 0.5, and xscale 150 stores 1.5.
      this->*f.field = toFloat(value) / f.divisor;
      // false means the name was known, whether or not the value could be used.
      return false;
    }
  }
  static constexpr std::pair<std::string_view, bool CTextProperty::*> kBools[] = {
      {"anchorcenter", &CTextProperty::anchorCenter},
      {"visible", &CTextProperty::visible},
      {"vertical", &CTextProperty::vertical},
      {"hung", &CTextProperty::hung},
  };
  for (const auto& [fieldName, field] : kBools) {
    if (name == fieldName) {
      // Any nonzero integer gives true; text that is not a number gives false.
      this->*field = toInt(value) != 0;
      return false;
    }
  }
  if (name == "layermode") {
    for (const auto& [word, mode] : kLayerModes) {
      // An unknown word leaves the mode unchanged.
      if (value == word) layerMode = mode;
    }
  } else if (name == "face") {
    face = value;
  } else if (name == "rubyface") {
    rubyFace = value;
  } else if (name == "size") {
    size = static_cast<uint8_t>(toInt(value));
  } else if (name == "rubysize") {
    rubySize = static_cast<uint8_t>(toInt(value));
  } else if (name == "color") {
    color = toHex(value);
  } else if (name == "shadowcolor") {
    shadowColor = toHex(value);
  } else if (name == "outlinecolor") {
    outlineColor = toHex(value);
  } else if (name == "align") {
    for (std::size_t i = 0; i < kAlignWords.size(); ++i) {
      // The stored number is the word's position in kAlignWords, which matches the TextAlign
      // values.
      if (value == kAlignWords[i]) align = static_cast<int32_t>(i);
    }
  } else if (name == "style") {
    style = toStyle(value);
  } else {
    // Names that match no field are reported to the caller instead of being stored.
    return true;
  }
  return false;
}

std::string CTextProperty::toText() const {
  std::string out = "font";
  const auto field = [&out](std::string_view name, const std::string& value) {
    out.append(",").append(name).append(",").append(value);
  };
  field("left", number(left));
  field("top", number(top));
  field("width", number(width));
  field("height", number(height));
  // Values are scaled back up to the units set divides by, so entireAlpha 0.5 is written as 127.5.
  field("entirealpha", number(entireAlpha * 255.0f));
  field("entireanchorx", number(entireAnchorX));
  field("entireanchory", number(entireAnchorY));
  field("entirerotate", number(entireRotate));
  field("alpha", number(alpha * 255.0f));
  field("rotate", number(rotate));
  field("size", std::to_string(size));
  field("rubysize", std::to_string(rubySize));
  field("spacetop", number(spaceTop));
  field("spacemiddle", number(spaceMiddle));
  field("spacebottom", number(spaceBottom));
  field("kerning", number(kerning));
  field("rubykerning", number(rubyKerning));
  field("entirexscale", number(entireXScale * 100.0f));
  field("entireyscale", number(entireYScale * 100.0f));
  field("xscale", number(xScale * 100.0f));
  field("yscale", number(yScale * 100.0f));
  field("color", hex(color));
  field("shadowcolor", hex(shadowColor));
  field("outlinecolor", hex(outlineColor));
  field("face", face);
  field("rubyface", rubyFace);
  field("anchorcenter", anchorCenter ? "1" : "0");
  field("visible", visible ? "1" : "0");
  field("vertical", vertical ? "1" : "0");
  field("hung", hung ? "1" : "0");
  // A mode that has no word is written as its number.
  std::string mode = std::to_string(layerMode);
  for (const auto& [word, value] : kLayerModes) {
    if (layerMode == value) mode = word;
  }
  field("layermode", mode);
  // An align outside the four words is written as its number.
  field("align", align >= 0 && align < 4 ? std::string(kAlignWords[align]) : std::to_string(align));
  std::string words;
  for (const auto& [word, bit] : kStyleWords) {
    if ((style & bit) == 0) continue;
    // Style words are joined with a backslash before each comma, in kStyleWords order.
    if (!words.empty()) words += "\\,";
    words += word;
  }
  field("style", words);
  return out;
}

}  // namespace velmora
