/*
 * CSurface keeps its pixels in one calloc'd block of allocWidth x allocHeight pixels, one byte
 * each for gray8 and four otherwise, while width and height name the visible image inside it.
 * create and allocate set that block up, and every pixel method first checks hasBuffer, so a
 * surface never allocated, failed or sized zero is left alone or reads as absent.
 */
#include "render/memory_surface.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace velmora {

bool CSurface::create(int32_t width, int32_t height, int32_t format, bool renderTarget) {
  return allocate(width, height, width, height, format, renderTarget);
}

bool CSurface::allocate(int32_t width, int32_t height, int32_t allocWidth, int32_t allocHeight,
                        int32_t format, bool renderTarget) {
  // Everything is reset before any check, so a refused call leaves an empty surface rather than
  // the previous pixels.
  pixels_.reset();
  size_ = 0;
  width_ = height_ = allocWidth_ = allocHeight_ = 0;
  if (format < 0 || format > kSurfaceArgb32) return true;
  format_ = format;
  renderTarget_ = renderTarget;
  if (width < 0 || height < 0 || allocWidth < width || allocHeight < height) return true;
  // Computed in 64 bits so the product cannot wrap before the limit check; for example 640 x 480
  // in a four-byte format is 1,228,800 bytes.
  const int64_t bytes = static_cast<int64_t>(allocWidth) * allocHeight * (format == 0 ? 1 : 4);
  // Byte sizes are reported as int32, so larger images cannot be represented.
  if (bytes > std::numeric_limits<int32_t>::max()) return true;
  // A zero width or height succeeds with no buffer, so hasBuffer stays false and the other methods
  // do nothing.
  if (bytes > 0) {
    pixels_.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1)));
    if (!pixels_) return true;
    size_ = static_cast<size_t>(bytes);
  }
  width_ = width;
  height_ = height;
  allocWidth_ = allocWidth;
  allocHeight_ = allocHeight;
  return false;
}

uint8_t* CSurface::getRow(int32_t y) {
  if (!hasBuffer() || y < 0 || y >= allocHeight_) return nullptr;
  return pixels_.get() + static_cast<size_t>(y) * getPitch();
}

const uint8_t* CSurface::getRowConst(int32_t y) const {
  if (!hasBuffer() || y < 0 || y >= allocHeight_) return nullptr;
  return pixels_.get() + static_cast<size_t>(y) * getPitch();
}

uint32_t CSurface::getPixel(const TPoint<int>& at) const {
  const int x = at.getX();
  const uint8_t* row = getRowConst(at.getY());
  // A point outside the allocated area, or any read of an unallocated surface, returns all ones;
  // padding pixels inside the allocation are still readable.
  if (!row || x < 0 || x >= allocWidth_) return 0xFFFFFFFFu;
  if (format_ == kSurfaceGray8) return row[x];
  uint32_t v;
  // memcpy reads the four bytes without assuming the row is aligned for uint32_t.
  std::memcpy(&v, row + x * 4, 4);
  return v;
}

void CSurface::fill(uint32_t value) {
  if (!hasBuffer()) return;
  if (format_ == kSurfaceGray8) {
    std::memset(pixels_.get(), static_cast<uint8_t>(value), size_);
    return;
  }
  auto* p = reinterpret_cast<uint32_t*>(pixels_.get());
  // size_ / 4 covers the padding columns and rows as well as the visible image.
  std::fill(p, p + size_ / 4, value);
}

void CSurface::clear() {
  if (hasBuffer()) std::memset(pixels_.get(), 0, size_);
}

void CSurface::extendEdges() {
  if (!hasBuffer() || width_ == 0 || height_ == 0) return;
  const int bpp = getBytesPerPixel();
  // Columns go first: the row copy below then carries the already-extended corner pixel along with
  // the rest of the last row.
  if (allocWidth_ > width_) {
    for (int y = 0; y < height_; ++y) {
      uint8_t* row = getRow(y);
      // Copies only the first padding pixel, so a read one pixel past the right edge meets a copy
      // of the edge pixel.
      std::memcpy(row + width_ * bpp, row + (width_ - 1) * bpp, bpp);
    }
  }
  if (allocHeight_ > height_) {
    // The whole pitch is copied, so the first padding row repeats the last visible row, including
    // its padding.
    std::memcpy(getRow(height_), getRow(height_ - 1), getPitch());
  }
}

}  // namespace velmora
