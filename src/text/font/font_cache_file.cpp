// The persistent glyph cache: every atlas page a cached cell uses as "<prefix><n>.png",
// and "<prefix>index.dat", a stream of key-0 values: the entry count, then per entry the
// face name, the three colours, the size/style/code word, the page index and the cell's
// left, top, right and bottom as floats.
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "display/display_renderer.h"
#include "display/surface.h"
#include "file/file.h"
#include "file/file_functions.h"
#include "file/process_state.h"
#include "image/image_loaders.h"
#include "image/png.h"
#include "render/memory_surface.h"
#include "stream/serializer.h"
#include "text/font/font_renderer.h"
#include "text/font/glyph_cache.h"

namespace velmora {
namespace {

// True on failure. A null or empty buffer still leaves an empty file, and the fclose result counts
// too, because buffered writes can fail there.
bool writeFile(const std::string& path, const std::shared_ptr<CMemory>& bytes) {
  std::FILE* file = nullptr;
  if (createFileForWrite(path, &file, programCharset())) return true;
  const std::size_t size = bytes ? static_cast<std::size_t>(bytes->size()) : 0;
  const bool failed = size != 0 && std::fwrite(bytes->data(), 1, size, file) != size;
  return std::fclose(file) != 0 || failed;
}

// True on failure. A zero-size file gives an empty buffer and counts as success.
bool readAll(CFile& file, std::shared_ptr<CMemory>& out) {
  const int32_t size = file.getSize();
  if (size < 0) return true;
  out = std::make_shared<CMemory>(size);
  file.seek(0, 0);
  return size != 0 && file.read(out->data(), size) != size;
}

// The cell lies on its page with a positive size: a damaged index must not point past it.
bool fitsPage(ISurface& page, float left, float top, float right, float bottom) {
  // Each edge must be a finite whole number, so NaN or fractional values from a damaged index are
  // refused.
  for (float v : {left, top, right, bottom})
    if (!std::isfinite(v) || v != std::floor(v)) return false;
  // The edges are inclusive: left 10 and right 9 is allowed and loads as width 0.
  return left >= 0 && top >= 0 && right >= left - 1 && bottom >= top - 1 &&
         right < static_cast<float>(page.getWidth()) &&
         bottom < static_cast<float>(page.getHeight());
}

}  // namespace

// Pages are numbered in the order their first cell turns up in the cache. pageIndex makes a page
// shared by many cells get one number and be written once.
bool CFontRenderer::saveFontCache(const std::string& prefix) {
  std::map<const ISurface*, uint32_t> pageIndex;
  std::vector<ISurface*> pages;
  CSerializer out;
  const GlyphCache& cache = glyphCache();
  // The count comes first; loadFontCache reads it back before the entries.
  out.write(static_cast<uint32_t>(cache.size()));
  for (const auto& [key, cell] : cache) {
    ISurface* page = cell.getSurface().get();
    // When the page was seen before, emplace returns its existing slot, so slot->second is always
    // that page's number.
    auto [slot, added] = pageIndex.emplace(page, static_cast<uint32_t>(pages.size()));
    if (added) pages.push_back(page);
    out.write(static_cast<uint32_t>(key.face.size()));
    out.writeBytes(key.face.data(), static_cast<int32_t>(key.face.size()));
    for (uint32_t v : {key.textColor, key.shadowColor, key.outlineColor, key.word, slot->second})
      out.write(v);
    const TRect<float>& rect = cell.getRect();
    // loadFontCache rebuilds the width as right - left + 1, so right and bottom are taken as
    // inclusive edges.
    for (float v : {rect.getLeft(), rect.getTop(), rect.getRight(), rect.getBottom()}) out.write(v);
  }
  bool failed = false;
  CPng png;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::string host;
    const std::string name = prefix + std::to_string(i) + ".png";
    // Failures accumulate, so every page is still tried and the index is written even after a
    // failed page.
    failed |= hostFileForWrite(name, programCharset(), host) || png.save(*pages[i], host);
  }
  return writeFile(prefix + "index.dat", out.finish()) || failed;
}

void CFontRenderer::loadFontCache(const std::shared_ptr<CFileFactory>& files,
                                  const std::shared_ptr<IDisplayRenderer>& renderer,
                                  const std::shared_ptr<CImageLoaders>& loaders,
                                  const std::string& prefix) {
  // Without a factory a default CFileFactory is used.
  const std::shared_ptr<CFileFactory> factory = files ? files : std::make_shared<CFileFactory>();
  std::vector<std::shared_ptr<ISurface>> pages;
  // Pages are read as 0.png, 1.png and so on up to the first that does not open or load. Later
  // numbers are ignored, and entries that point at them are dropped below.
  for (;;) {
    std::shared_ptr<CFile> file = factory->create();
    if (file->open(prefix + std::to_string(pages.size()) + ".png")) break;
    std::shared_ptr<ISurface> page = renderer ? renderer->createSurface() : nullptr;
    if (!page) page = std::make_shared<CSurface>();
    // Without loaders no page loads, so every entry is skipped.
    if (!loaders || loaders->load(*page, *file)) break;
    pages.push_back(std::move(page));
  }
  std::shared_ptr<CFile> index = factory->create();
  std::shared_ptr<CMemory> bytes;
  // A missing or unreadable index adds nothing to the cache.
  if (index->open(prefix + "index.dat") || readAll(*index, bytes)) return;
  CSerializer in;
  in.beginRead(0, bytes);
  uint32_t count = 0;
  // The count is not trusted: the loop returns at the first short read and keeps the entries added
  // so far.
  if (in.readBytes(&count, 4)) return;
  GlyphCache& cache = glyphCache();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    // The name length is checked against the bytes left before the resize, so a damaged length
    // cannot make a huge allocation.
    if (in.readBytes(&length, 4) || length > static_cast<uint32_t>(in.stream()->remaining()))
      return;
    CGlyphKey key;
    key.face.resize(length);
    uint32_t page = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    if (in.readBytes(key.face.data(), static_cast<int32_t>(length)) ||
        in.readBytes(&key.textColor, 4) || in.readBytes(&key.shadowColor, 4) ||
        in.readBytes(&key.outlineColor, 4) || in.readBytes(&key.word, 4) ||
        in.readBytes(&page, 4) || in.readBytes(&left, 4) || in.readBytes(&top, 4) ||
        in.readBytes(&right, 4) || in.readBytes(&bottom, 4))
      return;
    // An entry with an unknown page or a bad rectangle is skipped; reading goes on with the next
    // one.
    if (page >= pages.size() || !fitsPage(*pages[page], left, top, right, bottom)) continue;
    // An entry overwrites any cached cell with the same key.
    cache[std::move(key)] =
        CClippedSurface(pages[page], TRect<float>(left, top, right - left + 1, bottom - top + 1));
  }
}

}  // namespace velmora
