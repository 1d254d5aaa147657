#include "text/font/glyph_painter.h"

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

void setPixel(uint8_t* pixel, uint32_t color, int alpha) {
  pixel[0] = static_cast<uint8_t>(color);
  pixel[1] = static_cast<uint8_t>(color >> 8);
  pixel[2] = static_cast<uint8_t>(color >> 16);
  pixel[3] = static_cast<uint8_t>(alpha);
}

int coverage(const FontGlyph& glyph, int column, int row) {
  const uint8_t* p = glyph.pixels + static_cast<std::ptrdiff_t>(row) * glyph.pitch +
                     static_cast<std::ptrdiff_t>(column) * glyph.bytesPerPixel;
  return glyph.bytesPerPixel == 4 ? p[3] : p[0];
}

bool hasBitmap(const FontGlyph& glyph) {
  return glyph.pixels != nullptr && (glyph.bytesPerPixel == 1 || glyph.bytesPerPixel == 4) &&
         glyph.width > 0 && glyph.height > 0;
}

// Calls f(cellX, cellY, column, row) for every bitmap pixel placed at (x, y) that lands
// inside the cell.
template <typename F>
void forBitmap(const GlyphCell& cell, const FontGlyph& glyph, int x, int y, F&& f) {
  if (!hasBitmap(glyph)) return;
  for (int row = std::max(0, -y); row < glyph.height && y + row < cell.height; ++row)
    for (int column = std::max(0, -x); column < glyph.width && x + column < cell.width; ++column)
      f(x + column, y + row, column, row);
}

uint8_t* at(const GlyphCell& cell, int x, int y) {
  return cell.pixels + static_cast<std::ptrdiff_t>(y) * cell.pitch + x * 4;
}

// Runs f(row) for the line's rows from `top`, stopping at the first outside the cell.
template <typename F>
void forLineRows(const GlyphCell& cell, int top, int size, F&& f) {
  for (int i = 0; i < size; ++i) {
    const int r = top + i;
    if (r < 0 || r >= cell.height) break;
    f(r);
  }
}

void fillRow(const GlyphCell& cell, int row, uint32_t color) {
  for (int x = 0; x < cell.width; ++x) setPixel(at(cell, x, row), color, 255);
}

// Both lines of the glyph, each from its position plus the given offset.
template <typename F>
void forLines(const GlyphCell& cell, const GlyphLines& lines, const GlyphPaint& paint, int offset,
              F&& f) {
  if (paint.underline) forLineRows(cell, lines.underlinePosition + offset, lines.underlineSize, f);
  if (paint.strikeout) forLineRows(cell, lines.strikeoutPosition + offset, lines.strikeoutSize, f);
}

void paintShadow(const GlyphCell& cell, const FontGlyph& glyph, const GlyphLines& lines,
                 const GlyphPaint& paint) {
  const int s = paint.outline ? 3 : 1;
  forBitmap(cell, glyph, glyph.offsetX + s, glyph.offsetY + s, [&](int x, int y, int c, int r) {
    setPixel(at(cell, x, y), paint.shadowColor, coverage(glyph, c, r));
  });
  forLines(cell, lines, paint, s, [&](int row) { fillRow(cell, row, paint.shadowColor); });
}

void paintOutline(const GlyphCell& cell, const FontGlyph& glyph, const GlyphLines& lines,
                  const GlyphPaint& paint) {
  std::vector<uint8_t> mask(static_cast<std::size_t>(cell.width) * cell.height, 0);
  const auto maskAt = [&](int x, int y) -> uint8_t& {
    return mask[static_cast<std::size_t>(y) * cell.width + x];
  };
  if (hasBitmap(glyph)) {
    for (int row = 0; row < glyph.height; ++row) {
      for (int column = 0; column < glyph.width; ++column) {
        const int c = coverage(glyph, column, row);
        if (c == 0) continue;
        const int left = glyph.offsetX + column;
        const int top = glyph.offsetY + row;
        for (int y = std::max(top, 0); y < std::min(top + 3, cell.height); ++y)
          for (int x = std::max(left, 0); x < std::min(left + 3, cell.width); ++x)
            maskAt(x, y) = static_cast<uint8_t>(std::max<int>(maskAt(x, y), c));
      }
    }
  }
  forLines(cell, lines, paint, 0, [&](int row) {
    for (int r : {row, row + 2}) {
      if (r >= cell.height) continue;
      std::fill_n(&maskAt(0, r), cell.width, uint8_t{255});
    }
  });
  for (int y = 0; y < cell.height; ++y) {
    for (int x = 0; x < cell.width; ++x) {
      if (paint.shadow) {
        blendGlyphPixel(at(cell, x, y), paint.outlineColor, maskAt(x, y));
      } else {
        setPixel(at(cell, x, y), paint.outlineColor, maskAt(x, y));
      }
    }
  }
}

void paintFill(const GlyphCell& cell, const FontGlyph& glyph, const GlyphLines& lines,
               const GlyphPaint& paint) {
  const int h = paint.outline ? 1 : 0;
  const bool blend = paint.shadow || paint.outline;
  const bool color = glyph.bytesPerPixel == 4;
  forBitmap(cell, glyph, glyph.offsetX + h, glyph.offsetY + h, [&](int x, int y, int c, int r) {
    uint8_t* pixel = at(cell, x, y);
    if (!color) {
      const int alpha = coverage(glyph, c, r);
      if (blend) {
        blendGlyphPixel(pixel, paint.textColor, alpha);
      } else {
        setPixel(pixel, paint.textColor, alpha);
      }
      return;
    }
    const uint8_t* source = glyph.pixels + static_cast<std::ptrdiff_t>(r) * glyph.pitch + c * 4;
    if (blend) {
      blendGlyphPixel(pixel, source[0] | (source[1] << 8) | (source[2] << 16), source[3]);
    } else {
      std::copy_n(source, 4, pixel);
    }
  });
  forLines(cell, lines, paint, h, [&](int row) { fillRow(cell, row, paint.textColor); });
}

}  // namespace

void blendGlyphPixel(uint8_t* pixel, uint32_t color, int a) {
  const int d = pixel[3];
  const int alpha = a + ((d * (255 - a)) >> 8);
  if (alpha > 0) {
    const float scale = static_cast<float>(alpha) / 255.0f;
    for (int i = 0; i < 3; ++i) {
      const int source = static_cast<int>((color >> (8 * i)) & 0xFF);
      const int kept = (((pixel[i] * d) >> 8) * (255 - a)) >> 8;
      const int value = static_cast<int>(static_cast<float>(kept + source * a / 256) / scale);
      pixel[i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
  }
  pixel[3] = static_cast<uint8_t>(alpha);
}

void paintGlyph(const GlyphCell& cell, const FontGlyph& glyph, const GlyphLines& lines,
                const GlyphPaint& paint) {
  if (paint.shadow) paintShadow(cell, glyph, lines, paint);
  if (paint.outline) paintOutline(cell, glyph, lines, paint);
  paintFill(cell, glyph, lines, paint);
}

}  // namespace velmora
