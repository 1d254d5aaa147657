/*
 * Holds the process-wide glyph cache, atlas table and page byte count as function-local statics
 * made on first use, and gives the renderer the cache's entry count and the byte total.
 */
#include "text/font/glyph_cache.h"

namespace velmora {
namespace {

int64_t& atlasBytes() {
  static int64_t bytes = 0;
  return bytes;
}

}  // namespace

GlyphCache& glyphCache() {
  static GlyphCache cache;
  return cache;
}

std::map<int, CFontRenderer::CAtlas>& atlasTable() {
  static std::map<int, CFontRenderer::CAtlas> table;
  return table;
}

void addAtlasBytes(int64_t bytes) { atlasBytes() += bytes; }

std::size_t CFontRenderer::glyphCacheSize() { return glyphCache().size(); }

int64_t CFontRenderer::atlasByteCount() { return atlasBytes(); }

}  // namespace velmora
