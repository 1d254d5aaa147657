/*
 * Shrinks a rectangle of a 32-bit surface by bilinear interpolation in fixed point. scaleThumbnail
 * checks the rectangle against the source. While the target is under half the current size in
 * either axis, it halves the rectangle through two alternating scratch surfaces. It then creates
 * dest at the target size and scales the last result into it. scaleBilinear precomputes two source
 * columns and an 8-bit weight for each destination column, blends pairs of source rows
 * horizontally, then blends those results vertically with lerp.
 */
#include "stage/thumbnail_scaler.h"

#include <algorithm>
#include <vector>

#include "display/surface.h"
#include "render/memory_surface.h"

namespace velmora {

namespace {

// Moves c0 toward c1 by f/256 of their difference, rounding toward negative infinity; f is 0..255,
// so f=0 gives c0. Example c0=200, c1=100, f=128: d=-12800, q=-50, result 150; c0=10, c1=9, f=1:
// q=-1, result 9.
inline uint8_t lerp(uint8_t c0, uint8_t c1, uint32_t f) {
  // floor of a possibly negative product: arithmetic shift would do, but be explicit.
  const int d = (int(c1) - int(c0)) * int(f);
  const int q = d >= 0 ? d / 256 : -((-d + 255) / 256);
  return uint8_t(int(c0) + q);
}

}  // namespace

void scaleBilinear(ISurface& source, int32_t left, int32_t top, int32_t width, int32_t height,
                   ISurface& dest) {
  const int32_t dw = dest.getWidth();
  const int32_t dh = dest.getHeight();
  if (dw <= 0 || dh <= 0 || width <= 0 || height <= 0) return;
  // Step per destination pixel in 16.16 fixed point: the bits above 16 of x*step give the source
  // index and the next 8 bits the weight. Width 200 into 100 gives 131070, so column 1 reads
  // source column 1 with weight 255.
  const uint64_t stepX = uint64_t(width) * 65535u / uint64_t(dw);
  const uint64_t stepY = uint64_t(height) * 65535u / uint64_t(dh);
  // Per destination column: the two source columns and the weight.
  const size_t n = static_cast<size_t>(dw);
  std::vector<int32_t> col0(n), col1(n);
  std::vector<uint32_t> colF(n);
  for (int32_t x = 0; x < dw; ++x) {
    const uint64_t p = uint64_t(x) * stepX;
    // Both indices are clamped into the rectangle, so the last column blends with itself rather
    // than reading past width.
    const int32_t i = std::min<int32_t>(int32_t(p >> 16), width - 1);
    col0[size_t(x)] = left + i;
    col1[size_t(x)] = left + std::min(i + 1, width - 1);
    colF[size_t(x)] = uint32_t(p >> 8) & 0xFF;
  }
  // Two RGBA rows: each output row is the vertical blend of the horizontally blended source rows j
  // and j+1.
  std::vector<uint8_t> upper(n * 4), lower(n * 4);
  // Rows are taken from top+sy, while the column indices already include left.
  auto rowOf = [&](int32_t sy, std::vector<uint8_t>& out) {
    const uint8_t* row = source.getRow(top + sy);
    for (int32_t x = 0; x < dw; ++x) {
      const uint8_t* a = row + size_t(col0[size_t(x)]) * 4;
      const uint8_t* b = row + size_t(col1[size_t(x)]) * 4;
      for (int c = 0; c < 4; ++c) out[size_t(x) * 4 + c] = lerp(a[c], b[c], colF[size_t(x)]);
    }
  };
  for (int32_t y = 0; y < dh; ++y) {
    const uint64_t p = uint64_t(y) * stepY;
    const int32_t j = std::min<int32_t>(int32_t(p >> 16), height - 1);
    const uint32_t f = uint32_t(p >> 8) & 0xFF;
    // Both rows are recomputed for every output row, even when consecutive output rows share
    // source rows.
    rowOf(j, upper);
    rowOf(std::min(j + 1, height - 1), lower);
    uint8_t* out = dest.getRow(y);
    for (size_t k = 0; k < size_t(dw) * 4; ++k) out[k] = lerp(upper[k], lower[k], f);
  }
}

bool scaleThumbnail(ISurface& source, int32_t left, int32_t top, int32_t width, int32_t height,
                    ISurface& dest, int32_t destWidth, int32_t destHeight) {
  // Empty sizes are reported as failure (true) without touching dest.
  if (destWidth < 1 || destHeight < 1 || width < 1 || height < 1) return true;
  // The rectangle must lie wholly inside the source; the 64-bit sums keep left+width from
  // overflowing.
  if (source.getBytesPerPixel() != 4 || left < 0 || top < 0 ||
      int64_t(left) + width > source.getWidth() || int64_t(top) + height > source.getHeight()) {
    return true;
  }
  source.lock();
  // Halving first keeps every source pixel contributing when the target is much smaller.
  CSurface halves[2];
  ISurface* from = &source;
  int which = 0;
  // Example 1280x720 to 160x90: passes give 640x360 and 320x180; 160 is then not below 160 and 90
  // not below 90, so the final pass scales 320x180 to 160x90.
  while ((destWidth < width / 2 || destHeight < height / 2) && (width > 1 || height > 1)) {
    // The two scratch surfaces alternate, so a pass never writes into the surface it reads.
    CSurface& half = halves[which];
    const int32_t halfWidth = std::max(1, width / 2);
    const int32_t halfHeight = std::max(1, height / 2);
    // A failed create aborts the whole scale as failure.
    if (half.create(halfWidth, halfHeight, kSurfaceRgb32, false)) return true;
    scaleBilinear(*from, left, top, width, height, half);
    from = &half;
    // Later passes read the whole scratch surface, so the offset resets to its corner.
    left = 0;
    top = 0;
    width = halfWidth;
    height = halfHeight;
    which ^= 1;
  }
  if (dest.create(destWidth, destHeight, kSurfaceRgb32, false)) return true;
  dest.lock();
  scaleBilinear(*from, left, top, width, height, dest);
  return false;
}

}  // namespace velmora
