#pragma once
// Videos made in the test: JPEG frames through libjpeg and Ogg Theora streams through
// libtheora's encoder, with flat frames whose brightness tells which frame is shown.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

// A JPEG of w x h with 3 components (r, g, b) or 1 (the grey level in r), at quality 100.
std::string encodeJpeg(int width, int height, int components, uint8_t r, uint8_t g = 0,
                       uint8_t b = 0);

struct TTheoraSpec {
  int width = 64;
  int height = 64;
  uint32_t fpsNumerator = 30;
  uint32_t fpsDenominator = 1;
  int keyframeEvery = 64;
  // The luma of each frame (chroma neutral) in its top-left 8 x 8 square; the rest is a
  // still checkerboard of 80 and 92. The frame count is the vector's size.
  std::vector<uint8_t> luma;
};

// An Ogg file with one Theora stream.
std::string encodeTheora(const TTheoraSpec& spec);

// The luma levels 16, 16 + step, ... of count frames.
std::vector<uint8_t> lumaRamp(int count, int step);

}  // namespace velmora::test
