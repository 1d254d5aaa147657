/*
 * Turns character codes into cached glyph cells. selectFont stores the face, size and style and
 * makes current the first back end that opens the face. renderGlyph looks in the process-wide
 * glyph cache first. On a miss it asks the current back end for the glyph, takes a cell from the
 * atlas for that size band, paints it and caches it. setCharset sets the charset that readCharCode
 * decodes in and passes it to every back end.
 */
#include "text/font/font_renderer.h"

#include <utility>

#include "display/display_renderer.h"
#include "display/surface.h"
#include "file/encoding.h"
#include "file/process_state.h"
#include "text/font/glyph_cache.h"
#include "text/font/glyph_painter.h"

namespace velmora {

CFontRenderer::CFontRenderer(std::vector<std::shared_ptr<CFont>> chain,
                             std::shared_ptr<IDisplayRenderer> renderer)
    : chain_(std::move(chain)), renderer_(std::move(renderer)), charset_(programCharset()) {}

void CFontRenderer::setCharset(int charset) {
  charset_ = charset;
  for (const auto& font : chain_) {
    if (font) font->setEncoding(charset);
  }
}

bool CFontRenderer::selectFont(const std::string& face, uint8_t size, bool bold, bool italic,
                               bool underline, bool strikeout) {
  faceName_ = face;
  size_ = size;
  setStyleBit(kBold, bold);
  setStyleBit(kItalic, italic);
  setStyleBit(kUnderline, underline);
  setStyleBit(kStrikeout, strikeout);
  for (const std::shared_ptr<CFont>& font : chain_) {
    // The Shift_JIS GDI charset is always passed, whatever charset_ is. Chain order decides which
    // back end wins.
    if (font && !font->open(face, kShiftJisGdiCharset, size, bold, italic)) {
      currentFont_ = font;
      return false;
    }
  }
  return true;
}

uint16_t CFontRenderer::readCharCode(std::string_view text) const {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) -> uint16_t {
    return i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
  };
  const uint16_t b = byte(0);
  switch (charset_) {
    case kCharsetSjis:
      // A lead byte pairs with the next byte, e.g. 0x82 0xA0 gives 0x82A0. A lead byte at the end
      // of text pairs with 0.
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? b * 256 + byte(1) : b;
    case kCharsetEucJp:
      return (b >= 0xA1 && b <= 0xF4) || b == 0x8E ? b * 256 + byte(1) : b;
    case kCharsetUtf8: {
      // Only the first UTF-16 unit is returned, so a character outside the BMP yields its high
      // surrogate.
      const std::size_t length = 1 + static_cast<std::size_t>(leadExtra(b, kCharsetUtf8));
      const std::u16string wide = utf8ToUtf16(text.substr(0, length));
      return wide.empty() ? 0 : static_cast<uint16_t>(wide.front());
    }
    default:
      // Other charsets give 0, which renderGlyph treats as no glyph.
      return 0;
  }
}

CFontRenderer::CClippedSurface CFontRenderer::renderGlyph(uint16_t code, uint32_t textColor,
                                                          uint32_t shadowColor,
                                                          uint32_t outlineColor) {
  if (!currentFont_ || code == 0) return {};
  // Colours are masked to 24 bits so the alpha byte never splits cache entries. The word packs the
  // code into bits 0-15, the size into 16-23 and the style into 24-31, e.g. size 24, bold, code
  // 0x41 gives 0x01180041.
  const CGlyphKeyView key(
      faceName_, textColor & 0xFFFFFF, shadowColor & 0xFFFFFF, outlineColor & 0xFFFFFF,
      static_cast<uint32_t>(size_) << 16 | static_cast<uint32_t>(style_) << 24 | code);
  GlyphCache& cache = glyphCache();
  if (auto found = cache.find(key); found != cache.end()) return found->second;

  FontGlyph glyph;
  if (currentFont_->getGlyph(code, glyph)) return {};
  const GlyphLines lines{currentFont_->getUnderlineSize(), currentFont_->getUnderlinePosition(),
                         currentFont_->getStrikeoutSize(), currentFont_->getStrikeoutPosition()};
  const GlyphPaint paint{textColor,
                         shadowColor,
                         outlineColor,
                         (style_ & kShadow) != 0,
                         (style_ & kOutline) != 0,
                         (style_ & kUnderline) != 0,
                         (style_ & kStrikeout) != 0};
  // A shadow adds 1 pixel and an outline 2 to both sides. A glyph with advance 12 and cellHeight
  // 24 and both effects gets a 15 x 27 cell.
  const int extra = (paint.shadow ? 1 : 0) + (paint.outline ? 2 : 0);
  const int width = glyph.advance + extra;
  const int height = glyph.cellHeight + extra;

  auto& atlases = atlasTable();
  // Atlases are keyed by size / 8, so sizes 16 to 23 share one atlas.
  auto atlas = atlases.find(size_ / 8);
  if (atlas == atlases.end()) atlas = atlases.emplace(size_ / 8, CAtlas(renderer_)).first;
  CClippedSurface cell = atlas->second.allocate(width, height);
  if (cell.empty()) return {};  // larger than a page: refused rather than drawn past it

  // A space with no underline or strike-out is left as the unpainted cell, and is cached all the
  // same.
  const bool blank = code == 0x20 || isIdeographicSpace(code, charset_);
  if (!blank || paint.underline || paint.strikeout) {
    ISurface& page = *cell.getSurface();
    page.lock();
    const auto left = static_cast<int>(cell.getRect().getLeft());
    const auto top = static_cast<int>(cell.getRect().getTop());
    // left * 4 because pages are 32-bit surfaces.
    if (uint8_t* row = page.getRow(top); row != nullptr && width > 0 && height > 0)
      paintGlyph(GlyphCell{row + left * 4, page.getPitch(), width, height}, glyph, lines, paint);
  }
  // The cache keeps its own copy of the face name, so the key view need not outlive this call.
  cache.emplace(CGlyphKey{faceName_, key.textColor, key.shadowColor, key.outlineColor, key.word},
                cell);
  return cell;
}

}  // namespace velmora
