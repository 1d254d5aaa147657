// CFontRenderer::CAtlas: shelves of glyph cells on 512 x 512 pages, one empty pixel
// between cells and between shelves.
#include <algorithm>
#include <typeinfo>
#include <utility>

#include "display/display_renderer.h"
#include "display/surface.h"
#include "render/memory_surface.h"
#include "text/font/font_renderer.h"
#include "text/font/glyph_cache.h"

namespace velmora {

CFontRenderer::CAtlas::CAtlas(std::shared_ptr<IDisplayRenderer> renderer)
    : renderer_(std::move(renderer)) {
  newPage();
}

void CFontRenderer::CAtlas::newPage() {
  // Without a renderer (tools, tests) pages are plain memory surfaces.
  page_ = renderer_ ? renderer_->createSurface() : nullptr;
  if (!page_) page_ = std::make_shared<CSurface>();
  page_->create(kPageWidth, kPageHeight, kSurfaceArgb32, false);
  page_->lock();
  // A memory surface comes zeroed from create (calloc); clearing it again would write the
  // whole megabyte a second time and fault in all of its memory at once.
  if (typeid(*page_) != typeid(CSurface)) page_->clear();
  addAtlasBytes(int64_t{kPageWidth} * kPageHeight * 4);
  penX_ = penY_ = 0;
}

CFontRenderer::CClippedSurface CFontRenderer::CAtlas::allocate(int width, int height) {
  // A cell larger than a page would be drawn past the page's pixels.
  if (width < 0 || height < 0 || width > kPageWidth || height > kPageHeight) return {};
  if (penX_ + width > kPageWidth) {
    penY_ += shelfHeight_ + 1;
    penX_ = 0;
    shelfHeight_ = 0;
  }
  if (penY_ + height > kPageHeight) newPage();
  shelfHeight_ = std::max(shelfHeight_, height);
  CClippedSurface cell(page_, TRect<float>(static_cast<float>(penX_), static_cast<float>(penY_),
                                           static_cast<float>(width), static_cast<float>(height)));
  penX_ += width + 1;
  return cell;
}

}  // namespace velmora
