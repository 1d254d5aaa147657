/*
 * A CFont back end for font files in game data, drawn with FreeType. open looks the face up by
 * name in a process-wide map of weak pointers and reads the file only when no live back end holds
 * that face. It then sets the size and works out the baseline. getGlyph first puts its own size
 * back on the shared face, then renders one glyph as grey coverage placed in a cell.
 */
#include "text/font/free_type_font.h"

#include <map>
#include <utility>
#include <vector>

#include "file/file.h"
#include "text/font/font_log.h"

namespace velmora {
namespace {

// Face name (compared byte for byte) -> the face; an entry lives while a back end holds it.
std::map<std::string, std::weak_ptr<CFreeTypeFace>>& faceCache() {
  // An entry whose face has expired stays in the map. lock then yields null and the face is loaded
  // again.
  static std::map<std::string, std::weak_ptr<CFreeTypeFace>> cache;
  return cache;
}

// The whole open file; true when it cannot be read completely.
bool readWhole(CFile& file, std::vector<uint8_t>& bytes) {
  const int32_t size = file.getSize();
  // An empty file counts as unreadable.
  if (size <= 0) return true;
  bytes.resize(static_cast<std::size_t>(size));
  file.seek(0, 0);
  return file.read(bytes.data(), size) != size;
}

std::shared_ptr<CFreeTypeFace> loadFace(CFile& file, const std::string& name) {
  if (file.open(name)) return nullptr;  // not a file of the game: quietly the next back end
  std::vector<uint8_t> bytes;
  const bool unreadable = readWhole(file, bytes);
  file.close();
  std::shared_ptr<CFreeTypeFace> face =
      unreadable ? nullptr : CFreeTypeFace::fromMemory(std::move(bytes));
  if (!face) fontLogOnce("ttf:" + name, 1, "font file " + name + " cannot be read as a font");
  return face;
}

}  // namespace

CFreeTypeFont::CFreeTypeFont(const std::shared_ptr<CFileFactory>& factory)
    : file_(factory ? factory->create() : CFileFactory().create()) {}

std::size_t CFreeTypeFont::cachedFaceCount() {
  std::size_t count = 0;
  for (const auto& [name, face] : faceCache()) count += face.expired() ? 0 : 1;
  return count;
}

bool CFreeTypeFont::open(const std::string& face, int, uint8_t size, bool, bool) {
  // Opening the same face at the same size again does nothing.
  if (font_ && face == faceName_ && size == size_) return false;
  std::shared_ptr<CFreeTypeFace> shared;
  auto& cache = faceCache();
  if (auto found = cache.find(face); found != cache.end()) shared = found->second.lock();
  if (!shared) {
    shared = loadFace(*file_, face);
    if (!shared) return true;
    // This replaces any expired entry under the same name.
    cache[face] = shared;
  }
  font_ = std::move(shared);
  faceName_ = face;
  size_ = size;
  font_->requestCellSize(size);
  const FT_Face ft = font_->face();
  // The ascender is scaled from font units to pixels, e.g. ascender 880, 1000 units, ppem 16 gives
  // 14 after integer division.
  baseline_ = ft->units_per_EM != 0 ? static_cast<int>(static_cast<int64_t>(ft->ascender) *
                                                       ft->size->metrics.y_ppem / ft->units_per_EM)
                                    : 0;
  return false;
}

bool CFreeTypeFont::getGlyph(uint16_t code, FontGlyph& glyph) {
  if (!font_) return true;
  if (font_->requestCellSize(size_)) return true;  // another back end moved the shared face
  const FT_Face ft = font_->face();
  const uint16_t unit = fontCodeToUtf16(code, charset_);
  // Without a charmap the code unit is used as the glyph index itself.
  const FT_UInt index = ft->charmap != nullptr ? FT_Get_Char_Index(ft, unit) : unit;
  if (FT_Load_Glyph(ft, index, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) return true;
  const FT_GlyphSlot slot = ft->glyph;
  // Only 1-byte grey coverage is reported, so any other pixel mode is refused unless the bitmap
  // has no rows.
  if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && slot->bitmap.rows != 0) return true;
  glyph = FontGlyph{};
  glyph.pixels = slot->bitmap.buffer;
  // The advance is 26.6 fixed point; dividing by 64 drops the fraction.
  glyph.advance = static_cast<int>(slot->advance.x / 64);
  glyph.cellHeight = size_;
  glyph.offsetX = slot->bitmap_left;
  // Measured down from the cell top; fitCell raises a negative result to 0.
  glyph.offsetY = baseline_ - slot->bitmap_top;
  glyph.width = static_cast<int>(slot->bitmap.width);
  glyph.height = static_cast<int>(slot->bitmap.rows);
  glyph.bytesPerPixel = 1;
  glyph.pitch = slot->bitmap.pitch;
  if (glyph.pitch < 0) return true;  // bottom-up bitmaps are not a thing FreeType renders here
  fitCell(glyph);
  return false;
}

}  // namespace velmora
