/*
 * Shared helpers for the font back ends: the process charset is the starting encoding, blankGlyph
 * and fitCell shape glyph cells, and fontCodeToUtf16 turns character codes into UTF-16.
 */
#include "text/font/font.h"

#include <algorithm>
#include <string>

#include "file/encoding.h"
#include "file/process_state.h"

namespace velmora {

CFont::CFont() : charset_(programCharset()) {}

void CFont::blankGlyph(FontGlyph& glyph, int advance, int cellHeight) {
  glyph = FontGlyph{};
  glyph.advance = advance;
  glyph.cellHeight = cellHeight;
}

void CFont::fitCell(FontGlyph& glyph) {
  glyph.offsetX = std::max(glyph.offsetX, 0);
  glyph.offsetY = std::max(glyph.offsetY, 0);
  // Grows the cell so the bitmap fits, e.g. offsetX -2, width 10, advance 8 gives offsetX 0 and
  // advance 10.
  glyph.advance = std::max(glyph.advance, glyph.width + glyph.offsetX);
  glyph.cellHeight = std::max(glyph.cellHeight, glyph.offsetY + glyph.height);
}

uint16_t fontCodeToUtf16(uint16_t code, int charset) {
  // Only charset 0 is decoded, and only from 0x80 up.
  if (charset != 0 || code < 0x80) return code;
  std::string bytes;
  // A code such as 0x8140 becomes the bytes 0x81 0x40.
  if (code >= 0x100) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  const std::u16string wide = sjisToUtf16(bytes);
  return wide.empty() ? 0 : static_cast<uint16_t>(wide.front());
}

}  // namespace velmora
