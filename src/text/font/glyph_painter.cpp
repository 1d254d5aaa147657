/*
 * Paints one glyph cell in layers: an optional shadow, an optional outline, then the fill, each
 * with its own underline and strike-out rows. Bitmap rows are clipped to the cell once per glyph
 * and then written by tight per-pixel loops. The first layer drawn stores its pixels outright,
 * because the cell starts transparent, and each later layer blends over it with blendGlyphPixel.
 * The outline spreads each covered pixel over a 3x3 block to its right and below, so the fill is
 * moved one pixel and the shadow three to sit inside and behind it.
 */
#include "text/font/glyph_painter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace velmora {
namespace {

// Writes 0xRRGGBB as the bytes blue, green, red, then alpha; for example, 0x112233 with alpha 0x80
// gives 33 22 11 80.
void setPixel(uint8_t* pixel, uint32_t color, int alpha) {
  pixel[0] = static_cast<uint8_t>(color);
  pixel[1] = static_cast<uint8_t>(color >> 8);
  pixel[2] = static_cast<uint8_t>(color >> 16);
  pixel[3] = static_cast<uint8_t>(alpha);
}

// Reads coverage from the alpha byte of a 4-byte pixel and from the only byte of a 1-byte pixel.
int coverage(const FontGlyph& glyph, int column, int row) {
  const uint8_t* p = glyph.pixels + static_cast<std::ptrdiff_t>(row) * glyph.pitch +
                     static_cast<std::ptrdiff_t>(column) * glyph.bytesPerPixel;
  return glyph.bytesPerPixel == 4 ? p[3] : p[0];
}

bool hasBitmap(const FontGlyph& glyph) {
  return glyph.pixels != nullptr && (glyph.bytesPerPixel == 1 || glyph.bytesPerPixel == 4) &&
         glyph.width > 0 && glyph.height > 0;
}

// Calls f(cell pixel, glyph pixel, count) for every row of the bitmap placed at (x, y), with
// the part of the row that lands inside the cell. Clipping once per glyph keeps the per-pixel
// loops free of bounds checks, so that they vectorise.
template <typename F>
void forBitmapRows(const GlyphCell& cell, const FontGlyph& glyph, int x, int y, F&& f) {
  if (!hasBitmap(glyph)) return;
  // Trims the columns that fall left of the cell and the columns past its right edge. For example,
  // x = -2, a glyph 10 wide and a cell 6 wide give firstColumn 2 and count min(10, 8) - 2 = 6.
  const int firstColumn = std::max(0, -x);
  const int count = std::min(glyph.width, cell.width - x) - firstColumn;
  if (count <= 0) return;
  for (int row = std::max(0, -y); row < glyph.height && y + row < cell.height; ++row) {
    f(cell.pixels + static_cast<std::ptrdiff_t>(y + row) * cell.pitch +
          static_cast<std::ptrdiff_t>(x + firstColumn) * 4,
      glyph.pixels + static_cast<std::ptrdiff_t>(row) * glyph.pitch +
          static_cast<std::ptrdiff_t>(firstColumn) * glyph.bytesPerPixel,
      count);
  }
}

// count pixels become (color, alpha = coverage); coverage is every Stride-th byte. Whole
// pixels are stored at once so that the compiler can vectorise the row.
template <int Stride>
void setCoverageRow(uint8_t* out, const uint8_t* coverage, int count, uint32_t color) {
  if constexpr (std::endian::native == std::endian::little) {
    // On little-endian hardware, the word bgr | alpha << 24 has the same byte order that setPixel
    // writes, so one 4-byte store replaces four byte stores.
    const uint32_t bgr = color & 0xFFFFFF;
    for (int i = 0; i < count; ++i) {
      const uint32_t pixel = bgr | static_cast<uint32_t>(coverage[i * Stride]) << 24;
      std::memcpy(out + i * 4, &pixel, 4);
    }
  } else {
    for (int i = 0; i < count; ++i) setPixel(out + i * 4, color, coverage[i * Stride]);
  }
}

// The same for a glyph of either depth: coverage is the byte of 1-byte pixels and the alpha
// byte of 4-byte ones.
void setCoverageRow(uint8_t* out, const uint8_t* pixels, int count, uint32_t color,
                    int bytesPerPixel) {
  if (bytesPerPixel == 4) {
    // Starts at byte 3 so that a stride of 4 steps over the alpha bytes only.
    setCoverageRow<4>(out, pixels + 3, count, color);
  } else {
    setCoverageRow<1>(out, pixels, count, color);
  }
}

uint8_t* at(const GlyphCell& cell, int x, int y) {
  return cell.pixels + static_cast<std::ptrdiff_t>(y) * cell.pitch + x * 4;
}

// Runs f(row) for the line's rows from `top`, stopping at the first outside the cell.
template <typename F>
void forLineRows(const GlyphCell& cell, int top, int size, F&& f) {
  for (int i = 0; i < size; ++i) {
    const int r = top + i;
    // Breaking instead of skipping means that a line starting above the cell (top = -1) draws no
    // rows at all.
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
  // The outline reaches two pixels right and down, so with an outline the shadow moves 3 pixels to
  // clear it; without one, it moves 1.
  const int s = paint.outline ? 3 : 1;
  forBitmapRows(cell, glyph, glyph.offsetX + s, glyph.offsetY + s,
                [&](uint8_t* out, const uint8_t* in, int count) {
                  setCoverageRow(out, in, count, paint.shadowColor, glyph.bytesPerPixel);
                });
  forLines(cell, lines, paint, s, [&](int row) { fillRow(cell, row, paint.shadowColor); });
}

void paintOutline(const GlyphCell& cell, const FontGlyph& glyph, const GlyphLines& lines,
                  const GlyphPaint& paint) {
  // One coverage byte per cell pixel, holding the widest coverage that the dilated glyph and the
  // lines leave on it.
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
        // Each covered glyph pixel raises the 3x3 block that starts at its own position, clipped
        // to the cell, to at least its coverage; overlapping blocks keep the maximum.
        for (int y = std::max(top, 0); y < std::min(top + 3, cell.height); ++y)
          for (int x = std::max(left, 0); x < std::min(left + 3, cell.width); ++x)
            maskAt(x, y) = static_cast<uint8_t>(std::max<int>(maskAt(x, y), c));
      }
    }
  }
  forLines(cell, lines, paint, 0, [&](int row) {
    // The fill draws each line row one pixel lower, so marking rows r and r + 2 frames it above
    // and below. A 1-pixel line at row 5 marks rows 5 and 7 around the fill's row 6.
    for (int r : {row, row + 2}) {
      if (r >= cell.height) continue;
      std::fill_n(&maskAt(0, r), cell.width, uint8_t{255});
    }
  });
  for (int y = 0; y < cell.height; ++y) {
    for (int x = 0; x < cell.width; ++x) {
      // Over a shadow the outline has to blend; on a transparent cell it can store the colour with
      // the mask as alpha, and pixels with mask 0 stay transparent.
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
  // A 1-pixel shift centres the fill inside the outline, which spans offsets 0 to 2.
  const int h = paint.outline ? 1 : 0;
  const bool blend = paint.shadow || paint.outline;
  const bool color = glyph.bytesPerPixel == 4;
  forBitmapRows(cell, glyph, glyph.offsetX + h, glyph.offsetY + h,
                [&](uint8_t* out, const uint8_t* in, int count) {
                  if (!blend) {
                    if (color) {
                      // A colour glyph's pixels are already blue, green, red, alpha, which is the
                      // cell's layout, so a bare copy is enough when nothing lies beneath.
                      std::copy_n(in, static_cast<std::size_t>(count) * 4, out);
                    } else {
                      setCoverageRow<1>(out, in, count, paint.textColor);
                    }
                  } else {
                    for (int i = 0; i < count; ++i) {
                      if (color) {
                        const uint8_t* source = in + i * 4;
                        blendGlyphPixel(out + i * 4,
                                        source[0] | (source[1] << 8) | (source[2] << 16),
                                        source[3]);
                      } else {
                        blendGlyphPixel(out + i * 4, paint.textColor, in[i]);
                      }
                    }
                  }
                });
  forLines(cell, lines, paint, h, [&](int row) { fillRow(cell, row, paint.textColor); });
}

}  // namespace

void blendGlyphPixel(uint8_t* pixel, uint32_t color, int a) {
  // The result's alpha is a + d(255 - a)/256. The kept destination colour is weighted by d and by
  // 255 - a, the source by a, and the sum is divided by the new alpha to store straight colour.
  // For example, source 200 at a = 128 over a transparent pixel: alpha 128, value (200*128/256) /
  // (128/255) = 100 / 0.502, which gives 199.
  const int d = pixel[3];
  const int alpha = a + ((d * (255 - a)) >> 8);
  // With zero alpha, the colour bytes are left as they are and only alpha 0 is stored.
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
  // The order matters: the shadow stores into the empty cell, and the outline and then the fill
  // blend over what is already there.
  if (paint.shadow) paintShadow(cell, glyph, lines, paint);
  if (paint.outline) paintOutline(cell, glyph, lines, paint);
  paintFill(cell, glyph, lines, paint);
}

}  // namespace velmora
