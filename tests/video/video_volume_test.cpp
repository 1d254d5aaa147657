// The movie volume rule and the colour conversion, against values worked out by hand.
#include "video/video_volume.h"

#include <gtest/gtest.h>

#include "video/ycbcr.h"

namespace velmora {
namespace {

TEST(VideoVolumeTest, SettingToHundredthsOfADecibel) {
  const struct {
    int64_t setting;
    int32_t hundredths;
  } cases[] = {{1000, 0},    {5000, 0},  {999, -1},   {500, -602},
               {100, -2000}, {1, -6000}, {0, -10000}, {-3, -10000}};
  for (const auto& c : cases) {
    EXPECT_EQ(videoVolumeHundredthsDb(c.setting), c.hundredths) << c.setting;
  }
  EXPECT_FLOAT_EQ(videoVolumeGain(0), 1.0f);
  EXPECT_NEAR(videoVolumeGain(-602), 0.5f, 0.001f);
  EXPECT_EQ(videoVolumeGain(-10000), 0.0f);
}

TEST(YCbCrTest, FullRangeConversionRoundsAndClamps) {
  const struct {
    int y, cb, cr;
    int r, g, b;
  } cases[] = {
      {128, 128, 128, 128, 128, 128}, {0, 128, 255, 178, 0, 0},  // R = 1.402 x 127
      {255, 128, 0, 76, 255, 255},    {128, 0, 0, 0, 255, 0},    // G clamps from 263.5
      {100, 200, 60, 5, 124, 228},    {235, 16, 240, 255, 194, 37},
  };
  for (const auto& c : cases) {
    uint8_t r, g, b;
    convertYCbCrPixel(c.y, c.cb, c.cr, r, g, b);
    EXPECT_EQ(int(r), c.r) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_EQ(int(g), c.g) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_EQ(int(b), c.b) << c.y << " " << c.cb << " " << c.cr;
  }
}

TEST(YCbCrTest, PlanesUseTheirSubsamplingAndPictureOffset) {
  // A 4 x 2 frame: luma 0..7, chroma 2 x 1 with subsampling in both directions; the
  // picture is the 3 x 1 area at (1, 1).
  const uint8_t y[8] = {0, 1, 2, 3, 10, 20, 30, 40};
  const uint8_t cb[2] = {128, 228};
  const uint8_t cr[2] = {128, 128};
  TYCbCrPlanes planes;
  planes.y = y;
  planes.cb = cb;
  planes.cr = cr;
  planes.yStride = 4;
  planes.cStride = 2;
  planes.width = 3;
  planes.height = 1;
  planes.x0 = 1;
  planes.y0 = 1;
  uint8_t out[12] = {};
  convertYCbCrToBgra(planes, out, 12);
  // Pixel 0 is frame column 1 (chroma 0, neutral); pixels 1 and 2 take chroma column 1.
  const uint8_t expected[12] = {20, 20, 20, 255, 207, 0, 30, 255, 217, 6, 40, 255};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(int(out[i]), int(expected[i])) << i;
}

}  // namespace
}  // namespace velmora
