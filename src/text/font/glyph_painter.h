#pragma once
// Draws one finished glyph cell: shadow, outline, fill and the underline and strike-out
// lines, into a 32-bit cell (bytes blue, green, red, alpha) that starts transparent.

#include <cstdint>

#include "text/font/font.h"

namespace velmora {

struct GlyphCell {
  uint8_t* pixels = nullptr;  // top-left pixel of the cell
  int pitch = 0;              // bytes from one row to the next
  int width = 0;
  int height = 0;
};

struct GlyphLines {
  int underlineSize = 0;
  int underlinePosition = 0;
  int strikeoutSize = 0;
  int strikeoutPosition = 0;
};

struct GlyphPaint {
  uint32_t textColor = 0;  // 0xRRGGBB
  uint32_t shadowColor = 0;
  uint32_t outlineColor = 0;
  bool shadow = false;
  bool outline = false;
  bool underline = false;
  bool strikeout = false;
};

void paintGlyph(const GlyphCell& cell, const FontGlyph& glyph, const GlyphLines& lines,
                const GlyphPaint& paint);

// Source (colour, alpha) over a cell pixel with the glyph renderer's integer arithmetic.
void blendGlyphPixel(uint8_t* pixel, uint32_t color, int alpha);

}  // namespace velmora
