#pragma once
// Full-range Y'CbCr to RGB as JPEG (JFIF) defines it, in 16.16 fixed point through
// tables built once, for the planes a video decoder hands out.

#include <cstdint>

namespace velmora {

// One decoded frame: three planes with their strides, chroma subsampled by 1 << xShift
// horizontally and 1 << yShift vertically (0 or 1); the picture is width x height at
// (x0, y0) of the frame.
struct TYCbCrPlanes {
  const uint8_t* y = nullptr;
  const uint8_t* cb = nullptr;
  const uint8_t* cr = nullptr;
  int32_t yStride = 0;
  int32_t cStride = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t xShift = 1;
  int32_t yShift = 1;
  int32_t x0 = 0;
  int32_t y0 = 0;
};

// Writes the picture as 32-bit B, G, R, 0xFF pixels, rows `pitch` bytes apart.
void convertYCbCrToBgra(const TYCbCrPlanes& planes, uint8_t* out, int32_t pitch);

// One pixel, for tests and for callers converting a single value.
void convertYCbCrPixel(int y, int cb, int cr, uint8_t& r, uint8_t& g, uint8_t& b);

}  // namespace velmora
