/*
 * Loads glyphs from pre-rendered .rft fonts. open builds "face_size.rft", reads the line metrics
 * and pixel depth from the header record when the file has one, and remembers the file name. Each
 * getGlyph opens the file again on that glyph's record, decodes it with the image loaders into
 * scratch_, and converts it into converted_, which the returned glyph points into until the next
 * call. Every method returns true on failure.
 */
#include "text/font/rendered_font.h"

#include <utility>

#include "config/ini.h"
#include "image/image_loaders.h"
#include "text/font/font_log.h"
#include "text/font/rendered_font_file.h"

namespace velmora {
namespace {

// The whole record, read in pieces so a lying record size cannot drive the allocation.
std::string readRecord(CRenderedFontFile& file) {
  // The loop reads until the record view returns 0, so the record's size is what bounds the
  // string, not a size field.
  std::string bytes;
  char chunk[4096];
  file.seek(0, 0);
  for (int32_t got; (got = file.read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
  return bytes;
}

std::string hex(uint16_t code) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  // Always four hex digits; for example, 'A' gives "0x0041".
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(code >> shift) & 15];
  return text;
}

}  // namespace

CRenderedFont::CRenderedFont(std::shared_ptr<CImageLoaders> loaders,
                             std::shared_ptr<CFileFactory> factory)
    : loaders_(std::move(loaders)), factory_(std::move(factory)) {}

bool CRenderedFont::open(const std::string& face, int, uint8_t size, bool, bool) {
  const std::string name = face + "_" + std::to_string(size) + ".rft";
  // The same face and size are already open, so there is nothing to reload.
  if (name == fileName_) return false;
  CRenderedFontFile file(factory_);
  // Only files with a header record at code 0 (the {0, 0} slot of "rft3") succeed here. Other
  // files are checked by opening 'A' instead, and they get no underline or strike-out metrics.
  if (file.openGlyph(name, 0)) {
    if (file.openGlyph(name, 'A')) return true;
    strikeoutSize_ = strikeoutPosition_ = underlineSize_ = underlinePosition_ = 0;
    color32_ = file.isColor32();
  } else {
    CIni header(charset_);
    header.parse(readRecord(file));
    strikeoutSize_ = header.intOr("FONT", "STRIKEOUT_SIZE", 0);
    strikeoutPosition_ = header.intOr("FONT", "STRIKEOUT_POSITION", 0);
    underlineSize_ = header.intOr("FONT", "UNDERSCORE_SIZE", 0);
    underlinePosition_ = header.intOr("FONT", "UNDERSCORE_POSITION", 0);
    color32_ = header.intOr("FONT", "COLOR_32", 0) != 0;
  }
  fileName_ = name;
  size_ = size;
  return false;
}

bool CRenderedFont::getGlyph(uint16_t code, FontGlyph& glyph) {
  if (fileName_.empty()) return true;
  CRenderedFontFile file(factory_);
  if (file.openGlyph(fileName_, code)) {
    if (code == 0x20) {
      // Codes the file has no record for still get a blank advance for the ASCII space, half the
      // size rounded up (size 15 gives 8), and for the ideographic space, a full square.
      blankGlyph(glyph, (size_ + 1) / 2, size_);
      return false;
    }
    if (isIdeographicSpace(code, charset_)) {
      blankGlyph(glyph, size_, size_);
      return false;
    }
    return true;
  }
  // The loader must give a surface with a buffer; a zero-size slot is a missing glyph and is not
  // logged.
  if (!loaders_ || loaders_->load(scratch_, file) || !scratch_.hasBuffer()) {
    // Empty slots are normal (codes the font does not have); a record with bytes is damage.
    if (file.getSize() > 0)
      fontLogOnce("rft-glyph:" + fileName_, 1,
                  "font file " + fileName_ + ": glyph " + hex(code) + " cannot be decoded");
    return true;
  }
  convertScratch();
  glyph = FontGlyph{};
  glyph.bytesPerPixel = color32_ ? 4 : 1;
  // Records carry no bearing, so the image fills its cell: the advance is the width and the cell
  // height is the image height.
  glyph.advance = glyph.width = scratch_.getWidth();
  glyph.cellHeight = glyph.height = scratch_.getHeight();
  glyph.pitch = glyph.width * glyph.bytesPerPixel;
  glyph.pixels = converted_.data();
  return false;
}

void CRenderedFont::convertScratch() {
  const int32_t width = scratch_.getWidth();
  const int32_t height = scratch_.getHeight();
  const int out = color32_ ? 4 : 1;
  const int in = scratch_.getBytesPerPixel();
  const int32_t format = scratch_.getFormat();
  converted_.resize(static_cast<std::size_t>(width) * height * out);
  uint8_t* to = converted_.data();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = scratch_.getRowConst(y);
    for (int32_t x = 0; x < width; ++x, from += in, to += out) {
      if (out == 1) {
        // Grey images are coverage; 32-bit ones give their alpha, or their brightness
        // when they have none.
        *to = in == 1                    ? from[0]
              : format == kSurfaceArgb32 ? from[3]
                                         : static_cast<uint8_t>((from[0] + from[1] + from[2]) / 3);
      } else if (in == 1) {
        to[0] = to[1] = to[2] = from[0];
        to[3] = 255;
      } else {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = format == kSurfaceArgb32 ? from[3] : 255;
      }
    }
  }
}

}  // namespace velmora
