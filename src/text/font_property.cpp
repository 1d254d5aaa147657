/*
 * Saves and loads a text property as keyed values. serialize always writes the format marker and
 * then every field as it is held. deserialize reads the marker: when it is missing or zero, it
 * converts the older integer layout through the readers below. Fields whose encoding never changed
 * are read the same way in both layouts.
 */
#include "text/font_property.h"

#include <cmath>
#include <cstdint>

#include "stream/serializer.h"

namespace velmora {

namespace {

// Each value is stored under its key number, so renumbering one would stop existing saves from
// finding that value.
enum FontPropertyKey : int32_t {
  kKeyFace = 1,
  kKeyRubyFace = 2,
  kKeyLeft = 3,
  kKeyTop = 4,
  kKeyWidth = 5,
  kKeyHeight = 6,
  kKeyEntireAnchorX = 7,
  kKeyEntireAnchorY = 8,
  kKeyAnchorCenter = 9,
  kKeyEntireAlpha = 10,
  kKeyEntireXScale = 11,
  kKeyEntireYScale = 12,
  kKeyEntireRotate = 13,
  kKeyLayerMode = 14,
  kKeyVisible = 15,
  kKeyAlpha = 16,
  kKeyXScale = 17,
  kKeyYScale = 18,
  kKeyRotate = 19,
  kKeySize = 20,
  kKeyRubySize = 21,
  kKeySpaceTop = 22,
  kKeySpaceMiddle = 23,
  kKeySpaceBottom = 24,
  kKeyColor = 25,
  kKeyShadowColor = 26,
  kKeyOutlineColor = 27,
  kKeyAlign = 28,
  kKeyStyle = 29,
  kKeyVertical = 30,
  kKeyHung = 31,
  kKeyKerning = 33,
  kKeyRubyKerning = 34,
  kKeyFormat = 35,
};

// The current layout's marker.
constexpr int32_t kFormatFloat = 1;

// Readers of the older layout; a missing key leaves the field as it is.
void readInt(CSerializer& s, int32_t key, float& field) {
  // The serializer's read gives a true result when it finds nothing, so the conversion runs only
  // after a successful read; a stored 12 becomes 12.0f.
  int32_t value = 0;
  if (!s.read(value, key)) field = static_cast<float>(value);
}
void readAlpha(CSerializer& s, int32_t key, float& field) {
  // Maps 0-255 onto 0.0-1.0: 255 gives 1.0 and 128 gives about 0.502.
  int32_t value = 0;
  if (!s.read(value, key)) field = static_cast<float>(value) / 255.0f;
}
// 16.16 fixed point, kept to two decimals: (whole x 100 + floor(fraction x 100)) / 100.
void readFixed(CSerializer& s, int32_t key, float& field) {
  int32_t value = 0;
  if (s.read(value, key)) return;
  // The shift keeps the sign of the whole part: 0x00018000 gives whole 1 and fraction 0.5, so 1.5;
  // 0xFFFF8000 gives whole -1 and fraction 0.5, so -0.5.
  const int32_t whole = value >> 16;
  const double fraction = static_cast<double>(value & 0xFFFF) / 65536.0;
  // The fraction is cut to hundredths, not rounded: a fraction of 0x5555 (about 0.33332) becomes
  // 0.33.
  field = static_cast<float>((whole * 100.0 + std::floor(fraction * 100.0)) / 100.0);
}

}  // namespace

void CFontProperty::serialize(CSerializer& s) const {
  // The marker goes out with every record, so anything written here is read back in the float
  // layout.
  s.write(kFormatFloat, kKeyFormat);
  s.write(left, kKeyLeft);
  s.write(top, kKeyTop);
  s.write(width, kKeyWidth);
  s.write(height, kKeyHeight);
  s.write(entireAlpha, kKeyEntireAlpha);
  s.write(entireAnchorX, kKeyEntireAnchorX);
  s.write(entireAnchorY, kKeyEntireAnchorY);
  s.write(anchorCenter, kKeyAnchorCenter);
  s.write(entireXScale, kKeyEntireXScale);
  s.write(entireYScale, kKeyEntireYScale);
  s.write(entireRotate, kKeyEntireRotate);
  s.write(layerMode, kKeyLayerMode);
  s.write(visible, kKeyVisible);
  s.write(alpha, kKeyAlpha);
  s.write(xScale, kKeyXScale);
  s.write(yScale, kKeyYScale);
  s.write(rotate, kKeyRotate);
  s.writeString(face, kKeyFace);
  s.writeString(rubyFace, kKeyRubyFace);
  s.write(size, kKeySize);
  s.write(rubySize, kKeyRubySize);
  s.write(spaceTop, kKeySpaceTop);
  s.write(spaceMiddle, kKeySpaceMiddle);
  s.write(spaceBottom, kKeySpaceBottom);
  s.write(kerning, kKeyKerning);
  s.write(rubyKerning, kKeyRubyKerning);
  s.write(color, kKeyColor);
  s.write(shadowColor, kKeyShadowColor);
  s.write(outlineColor, kKeyOutlineColor);
  s.write(align, kKeyAlign);
  s.write(style, kKeyStyle);
  s.write(vertical, kKeyVertical);
  s.write(hung, kKeyHung);
}

void CFontProperty::deserialize(CSerializer& s) {
  // A record without the marker leaves format at 0 and is taken as the older layout; any nonzero
  // marker selects floats.
  int32_t format = 0;
  s.read(format, kKeyFormat);
  const bool floats = format != 0;
  if (floats) {
    s.read(left, kKeyLeft);
    s.read(top, kKeyTop);
    s.read(width, kKeyWidth);
    s.read(height, kKeyHeight);
    s.read(entireAlpha, kKeyEntireAlpha);
    s.read(entireAnchorX, kKeyEntireAnchorX);
    s.read(entireAnchorY, kKeyEntireAnchorY);
  } else {
    readInt(s, kKeyLeft, left);
    readInt(s, kKeyTop, top);
    readInt(s, kKeyWidth, width);
    readInt(s, kKeyHeight, height);
    // Alphas were stored as 0-255 integers.
    readAlpha(s, kKeyEntireAlpha, entireAlpha);
    readInt(s, kKeyEntireAnchorX, entireAnchorX);
    readInt(s, kKeyEntireAnchorY, entireAnchorY);
  }
  // anchorCenter, layerMode, visible, the faces, sizes, colours, align, style, vertical and hung
  // have the same encoding in both layouts, so they are read outside the branches.
  s.read(anchorCenter, kKeyAnchorCenter);
  if (floats) {
    s.read(entireXScale, kKeyEntireXScale);
    s.read(entireYScale, kKeyEntireYScale);
    s.read(entireRotate, kKeyEntireRotate);
  } else {
    // Scales were 16.16 fixed point and the rotation a plain integer.
    readFixed(s, kKeyEntireXScale, entireXScale);
    readFixed(s, kKeyEntireYScale, entireYScale);
    readInt(s, kKeyEntireRotate, entireRotate);
  }
  s.read(layerMode, kKeyLayerMode);
  s.read(visible, kKeyVisible);
  if (floats) {
    s.read(alpha, kKeyAlpha);
    s.read(xScale, kKeyXScale);
    s.read(yScale, kKeyYScale);
    s.read(rotate, kKeyRotate);
  } else {
    readAlpha(s, kKeyAlpha, alpha);
    readFixed(s, kKeyXScale, xScale);
    readFixed(s, kKeyYScale, yScale);
    readInt(s, kKeyRotate, rotate);
  }
  s.readString(face, kKeyFace);
  s.readString(rubyFace, kKeyRubyFace);
  s.read(size, kKeySize);
  s.read(rubySize, kKeyRubySize);
  if (floats) {
    s.read(spaceTop, kKeySpaceTop);
    s.read(spaceMiddle, kKeySpaceMiddle);
    s.read(spaceBottom, kKeySpaceBottom);
    s.read(kerning, kKeyKerning);
    s.read(rubyKerning, kKeyRubyKerning);
  } else {
    readInt(s, kKeySpaceTop, spaceTop);
    readInt(s, kKeySpaceMiddle, spaceMiddle);
    readInt(s, kKeySpaceBottom, spaceBottom);
    readInt(s, kKeyKerning, kerning);
    readInt(s, kKeyRubyKerning, rubyKerning);
  }
  s.read(color, kKeyColor);
  s.read(shadowColor, kKeyShadowColor);
  s.read(outlineColor, kKeyOutlineColor);
  s.read(align, kKeyAlign);
  s.read(style, kKeyStyle);
  s.read(vertical, kKeyVertical);
  s.read(hung, kKeyHung);
}

}  // namespace velmora
