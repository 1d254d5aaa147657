#pragma once
// A font back end: turns one character code into a glyph bitmap plus the line metrics
// that decorations need. Back ends deliver coverage (or BGRA pixels for colour glyphs)
// only; colour, shadow, outline and lines are drawn by the glyph renderer.

#include <cstdint>
#include <string>

namespace velmora {

// What getGlyph fills. pixels belong to the back end and stay valid until its next
// getGlyph or open; null for a blank glyph.
struct FontGlyph {
  const uint8_t* pixels = nullptr;
  int advance = 0;  // width of the glyph cell
  int cellHeight = 0;
  int offsetX = 0;  // bitmap position inside the cell, never negative
  int offsetY = 0;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;  // 1 coverage, 4 BGRA, 0 blank
  int pitch = 0;
};

// The GDI character set the glyph renderer always asks for.
constexpr int kShiftJisGdiCharset = 128;

class CFont {
 public:
  CFont();
  virtual ~CFont() = default;
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  // Selects face and pixel size; true on failure.
  virtual bool open(const std::string& face, int gdiCharset, uint8_t size, bool bold,
                    bool italic) = 0;
  virtual int getEncoding() const { return charset_; }
  virtual void setEncoding(int charset) { charset_ = charset; }
  // True when this back end cannot produce the character.
  virtual bool getGlyph(uint16_t code, FontGlyph& glyph) = 0;
  virtual uint8_t getSize() const { return size_; }
  virtual int getStrikeoutSize() const { return strikeoutSize_; }
  virtual int getStrikeoutPosition() const { return strikeoutPosition_; }
  virtual int getUnderlineSize() const { return underlineSize_; }
  virtual int getUnderlinePosition() const { return underlinePosition_; }

 protected:
  // Zero-size blank glyph of the given advance (spaces a back end has no bitmap for).
  static void blankGlyph(FontGlyph& glyph, int advance, int cellHeight);
  // Clamps the offsets to the cell and grows the cell to hold the bitmap.
  static void fitCell(FontGlyph& glyph);

  int charset_;
  uint8_t size_ = 0;
  int strikeoutSize_ = 0;
  int strikeoutPosition_ = 0;
  int underlineSize_ = 0;
  int underlinePosition_ = 0;
};

// The ideographic space: 0x8140 in Shift_JIS, U+3000 under any charset.
inline bool isIdeographicSpace(uint16_t code, int charset) {
  return code == 0x3000 || (charset == 0 && code == 0x8140);
}

// The UTF-16 unit of a character code in the given charset (Shift_JIS codes at 0x80 and
// above go through CP932); 0 when it has none.
uint16_t fontCodeToUtf16(uint16_t code, int charset);

}  // namespace velmora
