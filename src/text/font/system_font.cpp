/*
 * Draws glyphs with installed system fonts through FreeType. open finds the requested face, or a
 * Japanese substitute when the family is not installed, shares the loaded face among fonts by file
 * and index, and derives the ascent, the half and full advances and the line metrics for the cell
 * size. getGlyph maps the font's code to UTF-16, renders it as 8-bit grey, and copies the rows
 * into bitmap_ with the pitch rounded to 4 bytes; the glyph's pixels stay valid until the next
 * call. Both return true on failure.
 */
#include "text/font/system_font.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "file/encoding.h"
#include "file/process_state.h"
#include "platform/platform.h"
#include "text/font/font_log.h"

namespace velmora {
namespace {

std::string toProcessCharset(const std::string& utf8) {
  // Platform family names are UTF-8; in an SJIS process they are converted so that they compare
  // with the face names that the program passes in.
  return programCharset() == kCharsetSjis ? utf8ToSjis(utf8) : utf8;
}

std::string toUtf8(const std::string& text, int charset) {
  return charset == kCharsetSjis ? sjisToUtf8(text) : text;
}

// Installed faces by "file#index", shared by every system font that draws with them.
std::shared_ptr<CFreeTypeFace> sharedFace(const platform::FontFace& face) {
  // Weak pointers let a face be freed once no font uses it; a later request loads it again. A miss
  // inserts an empty entry, so a failed load leaves one behind.
  static std::map<std::string, std::weak_ptr<CFreeTypeFace>> cache;
  const std::string key = face.file + "#" + std::to_string(face.index);
  std::shared_ptr<CFreeTypeFace> shared = cache[key].lock();
  if (!shared) {
    shared = CFreeTypeFace::fromHostFile(face.file, face.index);
    if (shared) cache[key] = shared;
  }
  return shared;
}

// Font units to whole pixels with the face's current scale, rounded.
int scaled(FT_Long units, FT_Fixed scale) {
  // FT_MulFix yields 26.6 fixed point, and adding 32 before the shift rounds to the nearest pixel;
  // for example, 416 (6.5 px) gives 7.
  return static_cast<int>((FT_MulFix(units, scale) + 32) >> 6);
}

}  // namespace

const std::set<std::string>& CSystemFont::installedFamilies() {
  // Listed once per process, so families installed later are not seen.
  static const std::set<std::string> families = [] {
    std::set<std::string> names;
    for (const std::string& name : platform::fontFamilies(false))
      names.insert(toProcessCharset(name));
    return names;
  }();
  return families;
}

std::vector<std::string> installedFontFamilies(bool fixedPitchOnly) {
  std::vector<std::string> names;
  for (const std::string& name : platform::fontFamilies(fixedPitchOnly))
    names.push_back(toProcessCharset(name));
  return names;
}

CSystemFont::CSystemFont() { installedFamilies(); }

void CSystemFont::close() {
  face_.reset();
  fontFile_.clear();
  emboldened_ = slanted_ = false;
  ascent_ = halfAdvance_ = fullAdvance_ = 0;
  strikeoutSize_ = strikeoutPosition_ = underlineSize_ = underlinePosition_ = 0;
}

bool CSystemFont::open(const std::string& face, int, uint8_t size, bool bold, bool italic) {
  close();
  const std::string family = toUtf8(face, charset_);
  platform::FontFace found;
  // The set holds names in the program's charset, while the platform lookups take UTF-8.
  if (installedFamilies().count(face) != 0) {
    // The platform calls return true when nothing is found, and that fails the open with the font
    // left closed.
    if (platform::findFontFace(family, bold, italic, found)) return true;
  } else {
    // Games name Windows faces that are rarely installed here; without a substitute no
    // text would show at all.
    if (platform::matchFontFace(family, "ja", bold, italic, found)) return true;
    fontLogOnce("substitute:" + face, 2,
                "font " + face + " is not installed; " + toProcessCharset(found.family) + " (" +
                    found.file + ") is used instead");
  }
  std::shared_ptr<CFreeTypeFace> shared = sharedFace(found);
  // The face is shared, so its cell size is requested again, here and on every getGlyph.
  if (!shared || shared->requestCellSize(size)) {
    fontLogOnce("system:" + found.file, 1, "font file " + found.file + " cannot be read");
    return true;
  }
  face_ = std::move(shared);
  fontFile_ = found.file;
  size_ = size;
  const FT_Face ft = face_->face();
  // Bold and italic are synthesised only when the face lacks that style itself.
  emboldened_ = bold && (ft->style_flags & FT_STYLE_FLAG_BOLD) == 0;
  slanted_ = italic && (ft->style_flags & FT_STYLE_FLAG_ITALIC) == 0;

  const FT_Size_Metrics& metrics = ft->size->metrics;
  // The ascender is 26.6 fixed point, rounded up to whole pixels.
  ascent_ = static_cast<int>((metrics.ascender + 63) >> 6);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  halfAdvance_ = os2 != nullptr && os2->xAvgCharWidth > 0
                     ? scaled(os2->xAvgCharWidth, metrics.x_scale)
                     : static_cast<int>((metrics.max_advance + 64) >> 7);
  halfAdvance_ = std::max(halfAdvance_, 1);
  fullAdvance_ = 2 * halfAdvance_;
  // Line positions are given above the baseline in the font; the cell counts from its top.
  const FT_Long strikeSize = os2 != nullptr ? os2->yStrikeoutSize : ft->underline_thickness;
  const FT_Long strikePosition =
      os2 != nullptr && os2->yStrikeoutPosition != 0 ? os2->yStrikeoutPosition : ft->ascender / 4;
  strikeoutSize_ = std::max(1, scaled(strikeSize, metrics.y_scale));
  strikeoutPosition_ = ascent_ - scaled(strikePosition, metrics.y_scale);
  underlineSize_ = std::max(1, scaled(ft->underline_thickness, metrics.y_scale));
  underlinePosition_ = ascent_ - scaled(ft->underline_position, metrics.y_scale);
  // Windows faces keep both lines inside the cell; faces drawn in their place may put the
  // underline below it, where it would never show.
  underlinePosition_ = std::max(0, std::min(underlinePosition_, size - underlineSize_));
  strikeoutPosition_ = std::max(0, std::min(strikeoutPosition_, size - strikeoutSize_));

  // Pre-sizes the glyph buffer for two cell squares; getGlyph still grows it when a bitmap needs
  // more.
  const std::size_t wanted = 2u * size * size;
  if (bitmap_.size() < wanted) bitmap_.resize(wanted);
  return false;
}

bool CSystemFont::getGlyph(uint16_t code, FontGlyph& glyph) {
  if (!face_) return true;
  // Only SJIS and UTF-8 codes can be mapped to UTF-16.
  if (charset_ != kCharsetSjis && charset_ != kCharsetUtf8) return true;
  if (face_->requestCellSize(size_)) return true;
  const FT_Face ft = face_->face();
  const FT_UInt index = FT_Get_Char_Index(ft, fontCodeToUtf16(code, charset_));
  const FT_GlyphSlot slot = ft->glyph;
  bool empty = FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT) != 0;
  if (!empty) {
    if (emboldened_) FT_GlyphSlot_Embolden(slot);
    if (slanted_) FT_GlyphSlot_Oblique(slot);
    // Only 8-bit grey bitmaps are copied; any other pixel mode is treated as an empty glyph.
    empty = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.width == 0 ||
            slot->bitmap.rows == 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY;
  }
  if (empty) {
    if (code == 0x20) {
      blankGlyph(glyph, halfAdvance_, size_);
      return false;
    }
    if (isIdeographicSpace(code, charset_)) {
      blankGlyph(glyph, fullAdvance_, size_);
      return false;
    }
    return true;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph = FontGlyph{};
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  // Rows are padded to a multiple of 4 bytes; for example, a width of 13 gives a pitch of 16.
  glyph.pitch = (glyph.width + 3) & ~3;
  const std::size_t needed = static_cast<std::size_t>(glyph.pitch) * glyph.height;
  if (bitmap_.size() < needed) bitmap_.resize(needed);
  for (int y = 0; y < glyph.height; ++y) {
    // A negative FreeType pitch stores rows bottom to top, so those rows are read in reverse.
    const uint8_t* row =
        bitmap.pitch >= 0
            ? bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch
            : bitmap.buffer + static_cast<std::ptrdiff_t>(glyph.height - 1 - y) * -bitmap.pitch;
    std::memcpy(bitmap_.data() + static_cast<std::size_t>(y) * glyph.pitch, row, glyph.width);
  }
  glyph.pixels = bitmap_.data();
  glyph.bytesPerPixel = 1;
  // The advance is 26.6 fixed point, rounded to whole pixels.
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  glyph.cellHeight = size_;
  glyph.offsetX = slot->bitmap_left;
  // bitmap_top is measured up from the baseline, while the cell counts down from its top; for
  // example, ascent 14 and top 10 put the bitmap 4 rows down.
  glyph.offsetY = ascent_ - slot->bitmap_top;
  fitCell(glyph);
  // Fails when fitting leaves no positive advance or cell height.
  return glyph.advance <= 0 || glyph.cellHeight <= 0;
}

}  // namespace velmora
