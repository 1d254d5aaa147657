#pragma once
// The process-wide state behind the glyph renderer: finished cells by glyph key, the
// atlases by size bucket (pixel size / 8) and the bytes of every page made. Nothing is
// ever evicted.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "text/font/font_renderer.h"

namespace velmora {

struct CGlyphKey {
  std::string face;
  uint32_t textColor = 0;  // 0xRRGGBB; the top byte is dropped when the key is made
  uint32_t shadowColor = 0;
  uint32_t outlineColor = 0;
  uint32_t word = 0;  // size << 16 | style << 24 | code

  bool operator==(const CGlyphKey&) const = default;
};

// A key that borrows its face name, so that looking a glyph up copies no string.
struct CGlyphKeyView {
  std::string_view face;
  uint32_t textColor = 0;
  uint32_t shadowColor = 0;
  uint32_t outlineColor = 0;
  uint32_t word = 0;

  CGlyphKeyView(std::string_view face, uint32_t textColor, uint32_t shadowColor,
                uint32_t outlineColor, uint32_t word)
      : face(face),
        textColor(textColor),
        shadowColor(shadowColor),
        outlineColor(outlineColor),
        word(word) {}
  CGlyphKeyView(const CGlyphKey& key)  // NOLINT(google-explicit-constructor): lookups take both
      : CGlyphKeyView(key.face, key.textColor, key.shadowColor, key.outlineColor, key.word) {}
  bool operator==(const CGlyphKeyView&) const = default;
};

struct CGlyphKeyHash {
  using is_transparent = void;
  std::size_t operator()(const CGlyphKeyView& key) const {
    std::size_t h = std::hash<std::string_view>()(key.face);
    for (uint32_t v : {key.textColor, key.shadowColor, key.outlineColor, key.word})
      h = (h ^ v) * 0x100000001B3ull + (h >> 29);
    return h;
  }
};

struct CGlyphKeyEqual {
  using is_transparent = void;
  bool operator()(const CGlyphKeyView& a, const CGlyphKeyView& b) const { return a == b; }
};

using GlyphCache =
    std::unordered_map<CGlyphKey, CFontRenderer::CClippedSurface, CGlyphKeyHash, CGlyphKeyEqual>;

GlyphCache& glyphCache();
std::map<int, CFontRenderer::CAtlas>& atlasTable();
// Adds a new page's bytes to the process-wide count.
void addAtlasBytes(int64_t bytes);

}  // namespace velmora
