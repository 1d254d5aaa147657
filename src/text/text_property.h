#pragma once
// The typographic settings of a text layer: text area, anchors, initial transforms of
// blocks and characters, faces, sizes, spacing, colours, alignment and style. The font
// tags set fields by name; the var tag reads the record back as one text.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

enum TextAlign : int32_t {
  kAlignLeft = 0,
  kAlignCenter = 1,
  kAlignRight = 2,
  kAlignEqualize = 3,
};

// Style bits of the property ("single" is kept and written back but changes nothing).
enum TextStyle : uint32_t {
  kTextSingle = 0x01,
  kTextShadow = 0x02,
  kTextOutline = 0x04,
  kTextBold = 0x08,
  kTextItalic = 0x10,
  kTextUnderline = 0x20,
  kTextStrikeout = 0x40,
};

struct CTextProperty {
  float left = 0.0f;
  float top = 0.0f;
  float width = 640.0f;
  float height = 480.0f;
  float entireAnchorX = 0.0f;
  float entireAnchorY = 0.0f;
  bool anchorCenter = true;
  float entireAlpha = 1.0f;
  float entireXScale = 1.0f;
  float entireYScale = 1.0f;
  float entireRotate = 0.0f;
  int32_t layerMode = 0;
  bool visible = true;
  float alpha = 1.0f;
  float xScale = 1.0f;
  float yScale = 1.0f;
  float rotate = 0.0f;
  std::string face = defaultFace();
  std::string rubyFace = defaultFace();
  uint8_t size = 24;
  uint8_t rubySize = 8;
  float spaceTop = 0.0f;
  float spaceMiddle = 0.0f;
  float spaceBottom = 0.0f;
  float kerning = 0.0f;
  float rubyKerning = 0.0f;
  uint32_t color = 0xFFFFFF;
  uint32_t shadowColor = 0;
  uint32_t outlineColor = 0;
  int32_t align = kAlignLeft;
  uint32_t style = 0;
  bool vertical = false;
  bool hung = true;

  // The default face in Shift_JIS, the game's own charset.
  static std::string defaultFace();
  // Faces still at the Shift_JIS default become UTF-8 when the charset is UTF-8.
  void convertDefaultFaces(int charset);

  // Sets the field called name from a tag value; true when no field has that name.
  bool set(std::string_view name, std::string_view value);
  // "font,left,...": every field as name and value, as the var tag shows the record.
  std::string toText() const;

  // Extra height of a text row drawn with shadow (1 + 1) or outline (2 + 2).
  float decorationHeight() const {
    return ((style & kTextShadow) ? 2.0f : 0.0f) + ((style & kTextOutline) ? 4.0f : 0.0f);
  }
  // Height of a block or an empty line: ruby row, spaces and base row.
  float rowHeight() const {
    return static_cast<float>(rubySize) + spaceTop + spaceMiddle + static_cast<float>(size) +
           spaceBottom + decorationHeight();
  }

  bool operator==(const CTextProperty&) const = default;
};

}  // namespace velmora
