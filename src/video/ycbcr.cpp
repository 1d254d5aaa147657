/*
 * Converts full-range Y'CbCr to RGB through tables built once on first use: each chroma byte maps
 * to its share of R, G or B, and a clamp table folds the sums into 0..255. convertYCbCrToBgra
 * walks a picture window of the decoder's planes row by row and finds each pixel's chroma sample
 * by shifting its frame coordinates. convertYCbCrPixel applies the same tables to one value.
 */
#include "video/ycbcr.h"

#include <array>
#include <cstddef>

namespace velmora {

namespace {

constexpr int kScaleBits = 16;
// This is 0.5 in 16.16 fixed point, added before a right shift so the result rounds to nearest.
constexpr int32_t kHalf = 1 << (kScaleBits - 1);

// Example: 1.402 x 65536 = 91881.47, plus 0.5 and truncated gives 91881.
constexpr int32_t fix(double x) { return static_cast<int32_t>(x * (1 << kScaleBits) + 0.5); }

struct TTables {
  std::array<int32_t, 256> crR{};
  std::array<int32_t, 256> cbB{};
  std::array<int32_t, 256> crG{};
  std::array<int32_t, 256> cbG{};
  std::array<uint8_t, 256 * 3> clamp{};  // index + 256: -256..511 clamped to 0..255

  TTables() {
    for (int i = 0; i < 256; ++i) {
      const int32_t x = i - 128;
      // Rounded to nearest: R and B carry the half themselves, G takes it in the Cb term.
      crR[i] = (fix(1.40200) * x + kHalf) >> kScaleBits;
      // Example: cb 255 gives x = 127 and (116130 x 127 + 32768) >> 16 = 225; with y 255 the sum
      // 480 clamps to 255.
      cbB[i] = (fix(1.77200) * x + kHalf) >> kScaleBits;
      // The two G terms stay unshifted so they are summed at full precision and shifted once in
      // the converter; the Cb entry carries the rounding half for both.
      crG[i] = -fix(0.71414) * x;
      cbG[i] = -fix(0.34414) * x + kHalf;
    }
    // The chroma shares stay within about -227..+226, so y plus any of them lands inside
    // -256..511.
    for (int i = 0; i < 256 * 3; ++i) {
      const int v = i - 256;
      clamp[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
};

const TTables& tables() {
  // Built on the first call; initialisation of a function-local static is thread-safe in C++11.
  static const TTables instance;
  return instance;
}

}  // namespace

void convertYCbCrPixel(int y, int cb, int cr, uint8_t& r, uint8_t& g, uint8_t& b) {
  const TTables& t = tables();
  // Adding 256 turns a sum in -256..511 into an index of the clamp table.
  r = t.clamp[size_t(y + t.crR[size_t(cr)] + 256)];
  g = t.clamp[size_t(y + ((t.cbG[size_t(cb)] + t.crG[size_t(cr)]) >> kScaleBits) + 256)];
  b = t.clamp[size_t(y + t.cbB[size_t(cb)] + 256)];
}

void convertYCbCrToBgra(const TYCbCrPlanes& planes, uint8_t* out, int32_t pitch) {
  const TTables& t = tables();
  // Offset by 256, so a negative sum can index this pointer directly.
  const uint8_t* clamp = t.clamp.data() + 256;
  for (int32_t row = 0; row < planes.height; ++row) {
    const int32_t frameRow = planes.y0 + row;
    const uint8_t* y = planes.y + ptrdiff_t(frameRow) * planes.yStride + planes.x0;
    // The chroma row comes from the frame row, not the picture row, so an odd y0 still picks the
    // right sample: with yShift 1, frame row 5 reads chroma row 2.
    const ptrdiff_t cRow = ptrdiff_t(frameRow >> planes.yShift) * planes.cStride;
    const uint8_t* cb = planes.cb + cRow;
    const uint8_t* cr = planes.cr + cRow;
    uint8_t* o = out + ptrdiff_t(row) * pitch;
    for (int32_t x = 0; x < planes.width; ++x) {
      // The same holds across the row: with x0 3 and xShift 1, the first pixel reads chroma column
      // 1.
      const int32_t cx = (planes.x0 + x) >> planes.xShift;
      const int yv = y[x];
      const uint8_t cbv = cb[cx], crv = cr[cx];
      // Bytes are written in B, G, R, A order.
      o[0] = clamp[yv + t.cbB[cbv]];
      o[1] = clamp[yv + ((t.cbG[cbv] + t.crG[crv]) >> kScaleBits)];
      o[2] = clamp[yv + t.crR[crv]];
      o[3] = 0xFF;
      o += 4;
    }
  }
}

}  // namespace velmora
