/*
 * Saves and loads a click-wait glyph setting field by field under fixed keys; deserialize reads
 * back exactly the keys that serialize writes.
 */
#include "text/glyph_info.h"

#include "stream/serializer.h"

namespace velmora {

namespace {

// Each value is stored under its key number, so renumbering one would stop existing saves from
// finding that value.
enum GlyphInfoKey : int32_t {
  kKeyHoming = 1,
  kKeyHasLineGlyph = 2,
  kKeyHasPageGlyph = 3,
  kKeyLineGlyphLayer = 4,
  kKeyPageGlyphLayer = 5,
  kKeyLineGlyphX = 6,
  kKeyLineGlyphY = 7,
  kKeyPageGlyphX = 8,
  kKeyPageGlyphY = 9,
};

}  // namespace

void CGlyphInfo::serialize(CSerializer& s) const {
  s.write(homing, kKeyHoming);
  s.write(hasLineGlyph, kKeyHasLineGlyph);
  s.write(hasPageGlyph, kKeyHasPageGlyph);
  s.writeString(lineGlyphLayer, kKeyLineGlyphLayer);
  s.writeString(pageGlyphLayer, kKeyPageGlyphLayer);
  s.write(lineGlyphX, kKeyLineGlyphX);
  s.write(lineGlyphY, kKeyLineGlyphY);
  s.write(pageGlyphX, kKeyPageGlyphX);
  s.write(pageGlyphY, kKeyPageGlyphY);
}

void CGlyphInfo::deserialize(CSerializer& s) {
  s.read(homing, kKeyHoming);
  s.read(hasLineGlyph, kKeyHasLineGlyph);
  s.read(hasPageGlyph, kKeyHasPageGlyph);
  s.readString(lineGlyphLayer, kKeyLineGlyphLayer);
  s.readString(pageGlyphLayer, kKeyPageGlyphLayer);
  s.read(lineGlyphX, kKeyLineGlyphX);
  s.read(lineGlyphY, kKeyLineGlyphY);
  s.read(pageGlyphX, kKeyPageGlyphX);
  s.read(pageGlyphY, kKeyPageGlyphY);
}

}  // namespace velmora
