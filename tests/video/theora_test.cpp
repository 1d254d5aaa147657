// Ogg Theora video layers over streams encoded in the test: timing, looping, late frames
// skipped, the mask stream and damaged files.
#include "video/theora.h"

#include <gtest/gtest.h>

#include "engine/memory_files.h"
#include "render/memory_surface.h"
#include "video/video_fixtures.h"

namespace velmora::test {
namespace {

// Fixture whose decoder reads its clock from now_, so at() decides what time each update sees.
// Each test must assign files_ before calling file(). video_ is declared last and so destroyed
// first, which means its clock lambda never outlives now_.
class TheoraTest : public ::testing::Test {
 protected:
  // Opens the named file from the current factory. open returns false on success; a failure is
  // recorded but the file is still returned.
  std::shared_ptr<CFile> file(const std::string& name) {
    std::shared_ptr<CFile> f = files_->create();
    EXPECT_FALSE(f->open(name)) << name;
    return f;
  }
  // The luma written as grey: R = G = B = Y with neutral chroma.
  int greyAt(int x = 4, int y = 4) { return int(surface_->getPixel({x, y}) & 0xFF); }
  // The clock starts at 1000, the value open sees, so elapsed is measured from open. For example,
  // at(40) sets the clock to 1040 and runs one update.
  void at(uint32_t elapsed) {
    now_ = 1000 + elapsed;
    video_->update();
  }

  std::unique_ptr<MemoryFileFactory> files_;
  std::shared_ptr<CSurface> surface_ = std::make_shared<CSurface>();
  uint32_t now_ = 1000;
  std::unique_ptr<CTheora> video_ = std::make_unique<CTheora>([this] { return now_; });
};

// "_m" goes before the extension of the last path component. A dot inside a directory ("ie.x\\",
// "a.b/") is not taken as the extension, and a name with no extension just gets "_m" appended.
TEST(TheoraNameTest, MaskStreamNames) {
  const struct {
    const char* name;
    const char* mask;
  } cases[] = {{"movie.ogv", "movie_m.ogv"},
               {"mov\\ie.x\\clip.ogv", "mov\\ie.x\\clip_m.ogv"},
               {"a.b/clip", "a.b/clip_m"},
               {"clip", "clip_m"}};
  for (const auto& c : cases) EXPECT_EQ(CTheora::maskName(c.name), c.mask) << c.name;
}

// Six frames at 30 fps with luma 16, 46, 76, 106, 136 and 166, so frame n is due at n × 33.3 ms.
TEST_F(TheoraTest, FramesFollowTheClockAndTheEndRunsTheCompletionOnce) {
  TTheoraSpec spec;
  // encodeTheora rounds the coded frame up to 32 x 16, while the surface must take the 20 x 12
  // picture size.
  spec.width = 20;  // a picture smaller than its coded frame
  spec.height = 12;
  spec.luma = lumaRamp(6, 30);
  files_ = std::make_unique<MemoryFileFactory>(FileMap{{"movie.ogv", encodeTheora(spec)}});
  int completions = 0;
  video_->setCompletion([&] { ++completions; });
  ASSERT_FALSE(video_->open(file("movie.ogv"), surface_, false));
  EXPECT_FALSE(video_->hasMask());
  EXPECT_EQ(surface_->getWidth(), 20);
  EXPECT_EQ(surface_->getHeight(), 12);
  EXPECT_EQ(surface_->getFormat(), kSurfaceRgb32);
  // (3, 3) lies inside the 8 x 8 square, which shows frame 0's level of 16.
  EXPECT_NEAR(greyAt(3, 3), 16, 3);  // the first frame is there after open
  // (19, 11) is in the checkerboard: 19/8 + 11/8 = 2 + 1 is odd, which gives 92.
  EXPECT_NEAR(greyAt(19, 11), 92, 3);
  // maxSkip equals the frame rate, and a delay margin of -1 means late frames are never skipped.
  EXPECT_FLOAT_EQ(video_->msPerFrame(), 1000.0f / 30.0f);
  EXPECT_EQ(video_->maxSkip(), 30);
  EXPECT_EQ(video_->delayMargin(), -1);

  // The decoder works one frame ahead: each update shows the frame it asked for last.
  at(0);
  EXPECT_EQ(video_->requestedFrame(), 1);
  // At 10 ms frame 1 (46) is shown, but frame 2 is not due until 66.7 ms, so nothing new is
  // requested.
  at(10);
  EXPECT_NEAR(greyAt(), 46, 3);  // frame 1
  EXPECT_EQ(video_->requestedFrame(), 1);
  at(40);
  EXPECT_EQ(video_->requestedFrame(), 2);
  at(70);
  EXPECT_NEAR(greyAt(), 76, 3);  // frame 2
  // Steps of 17 ms stop once playing ends. The last frame, 5, is due at 166.7 ms.
  for (uint32_t t = 100; t <= 300 && video_->isPlaying(); t += 17) at(t);
  EXPECT_FALSE(video_->isPlaying());
  // 166 = 16 + 5 × 30.
  EXPECT_NEAR(greyAt(), 166, 3);  // the last frame stays
  EXPECT_EQ(completions, 1);
  // A later update after the end must not run the completion again.
  at(400);
  EXPECT_EQ(completions, 1);
}

// 30000/1001 is 29.97 fps, so one frame lasts 1001/30 = 33.3667 ms, and maxSkip rounds 29.97 up to
// 30.
TEST_F(TheoraTest, NtscRateRoundsMaxSkipUp) {
  TTheoraSpec spec;
  spec.fpsNumerator = 30000;
  spec.fpsDenominator = 1001;
  spec.luma = lumaRamp(2, 10);
  files_ = std::make_unique<MemoryFileFactory>(FileMap{{"m.ogv", encodeTheora(spec)}});
  ASSERT_FALSE(video_->open(file("m.ogv"), surface_, false));
  EXPECT_NEAR(video_->msPerFrame(), 33.3667f, 0.001f);
  EXPECT_EQ(video_->maxSkip(), 30);
}

TEST_F(TheoraTest, LoopingGoesOnPastTheEnd) {
  TTheoraSpec spec;
  spec.luma = lumaRamp(3, 60);  // 16, 76, 136
  files_ = std::make_unique<MemoryFileFactory>(FileMap{{"m.ogv", encodeTheora(spec)}});
  bool completed = false;
  video_->setCompletion([&] { completed = true; });
  ASSERT_FALSE(video_->open(file("m.ogv"), surface_, true));
  std::vector<int> shown;
  // Steps of 34 ms are longer than a 33.3 ms frame, so every sample reaches a new frame. Nine
  // samples, taken at 0 to 272 ms, pass the three-frame end twice.
  for (uint32_t t = 0; t <= 300; t += 34) {
    at(t);
    shown.push_back(greyAt());
  }
  EXPECT_TRUE(video_->isPlaying());
  EXPECT_FALSE(completed);
  // The decoded frame count keeps rising past 3 instead of restarting, and the picture wraps
  // through n mod 3.
  EXPECT_GE(video_->decodedFrame(), 8);
  // Frame n shows luma of n mod 3.
  for (size_t i = 1; i < shown.size(); ++i) {
    EXPECT_NEAR(shown[i], 16 + 60 * int(i % 3), 3) << i;
  }
}

TEST_F(TheoraTest, LateFramesAreSkippedOnlyWithADelayMargin) {
  TTheoraSpec spec;
  spec.keyframeEvery = 4;  // key frames 0, 4, 8, ...
  spec.luma = lumaRamp(16, 10);
  files_ = std::make_unique<MemoryFileFactory>(FileMap{{"m.ogv", encodeTheora(spec)}});
  // A fresh decoder is made on each pass, so the skip counters and the requested frame start from
  // zero.
  for (const int margin : {-1, 100}) {
    video_ = std::make_unique<CTheora>([this] { return now_; });
    ASSERT_FALSE(video_->open(file("m.ogv"), surface_, false));
    if (margin >= 0) video_->setDelayMargin(margin);
    at(0);  // requests frame 1
    EXPECT_EQ(video_->requestedFrame(), 1);
    // 200 ms on, frame 6 is due while frame 1 was decoded: diff 5, 167 ms late.
    at(200);
    // Lateness is 200 - 33.3 = 166.7 ms. A margin of 100 is exceeded, so decoding jumps to one
    // frame past the due frame 6; without a margin, only the next frame, 2, is asked for.
    EXPECT_EQ(video_->requestedFrame(), margin < 0 ? 2 : 7) << margin;
    at(201);
    EXPECT_EQ(video_->decodedFrame(), margin < 0 ? 2 : 7) << margin;
    // Frames 2, 3, 5 and 6 are predicted and passed over; key frame 4 is decoded.
    EXPECT_EQ(video_->skippedFrames(), margin < 0 ? 0 : 4) << margin;
  }
  // A margin larger than the lateness skips nothing.
  video_ = std::make_unique<CTheora>([this] { return now_; });
  ASSERT_FALSE(video_->open(file("m.ogv"), surface_, false));
  // 500 ms is more than the 166.7 ms lateness, so the request stays at frame 2.
  video_->setDelayMargin(500);
  at(0);
  at(200);
  EXPECT_EQ(video_->requestedFrame(), 2);
}

TEST_F(TheoraTest, MaskStreamBrightnessBecomesAlpha) {
  TTheoraSpec colour;
  colour.luma = {200, 200, 200};
  TTheoraSpec mask;
  mask.luma = {40, 120, 235};
  TTheoraSpec smaller = mask;
  smaller.width = 8;
  // The backslash path must still find its mask as "dir\\movie_m.ogv", as maskName builds it.
  files_ = std::make_unique<MemoryFileFactory>(FileMap{{"dir\\movie.ogv", encodeTheora(colour)},
                                                       {"dir\\movie_m.ogv", encodeTheora(mask)},
                                                       {"other.ogv", encodeTheora(colour)},
                                                       {"other_m.ogv", encodeTheora(smaller)}});
  ASSERT_FALSE(video_->open(file("dir\\movie.ogv"), surface_, false));
  EXPECT_TRUE(video_->hasMask());
  EXPECT_EQ(surface_->getFormat(), kSurfaceArgb32);
  // Alpha is the top byte of the pixel and follows the mask's luma of 40. (5, 5) lies inside the
  // square that carries the per-frame level.
  EXPECT_NEAR(int(surface_->getPixel({5, 5}) >> 24), 40, 3);
  EXPECT_NEAR(greyAt(5, 5), 200, 3);
  // As in the timing test, at(40) shows frame 1 and at(80) shows frame 2, so alpha steps to 120
  // and then to 235.
  at(0);
  at(40);
  EXPECT_NEAR(int(surface_->getPixel({5, 5}) >> 24), 120, 3);
  at(80);
  EXPECT_NEAR(int(surface_->getPixel({5, 5}) >> 24), 235, 3);

  // A mask of another size is left out.
  auto surface = std::make_shared<CSurface>();
  // other_m.ogv is 8 wide against the colour stream's 64, so the surface stays RGB with no alpha.
  CTheora other([this] { return now_; });
  ASSERT_FALSE(other.open(file("other.ogv"), surface, false));
  EXPECT_FALSE(other.hasMask());
  EXPECT_EQ(surface->getFormat(), kSurfaceRgb32);
}

TEST_F(TheoraTest, DamagedStreamsAreRefusedOrEndWhereTheDataEnds) {
  TTheoraSpec spec;
  spec.luma = lumaRamp(8, 20);
  const std::string good = encodeTheora(spec);
  TTheoraSpec none;
  const std::string headersOnly = encodeTheora(none);
  std::string garbled = good;
  // Both specs share every header setting, so the length of headersOnly marks where the frame data
  // in good begins. XORing every 7th byte from 40 bytes past that point leaves the headers whole.
  for (size_t i = headersOnly.size() + 40; i < good.size(); i += 7) garbled[i] ^= 0x5A;
  const struct {
    const char* name;
    std::string bytes;
    bool loop;
    bool refused;
  } cases[] = {
      {"empty", "", false, true},
      {"not ogg", std::string(5000, 'x'), false, true},
      {"headers cut", good.substr(0, 60), false, true},
      {"frames cut", good.substr(0, (headersOnly.size() + good.size()) / 2), false, false},
      {"garbled frames", garbled, false, false},
      {"no frames, looping", headersOnly, true, false},
  };
  for (const auto& c : cases) {
    files_ = std::make_unique<MemoryFileFactory>(FileMap{{"m.ogv", c.bytes}});
    video_ = std::make_unique<CTheora>([this] { return now_; });
    int completions = 0;
    video_->setCompletion([&] { ++completions; });
    // open returns true when the stream is refused. Every stream that opens must stop within 2 s
    // and run the completion exactly once, even a looping one with no frames.
    ASSERT_EQ(video_->open(file("m.ogv"), std::make_shared<CSurface>(), c.loop), c.refused)
        << c.name;
    if (c.refused) continue;
    for (uint32_t t = 0; t < 2000 && video_->isPlaying(); t += 17) at(t);
    EXPECT_FALSE(video_->isPlaying()) << c.name;
    EXPECT_EQ(completions, 1) << c.name;
  }
}

}  // namespace
}  // namespace velmora::test
