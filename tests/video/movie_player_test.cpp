// Full-screen movies through FFmpeg: MPEG-1 movies encoded in the test, shown as the clock
// reaches their frames, with their sound scaled by the volume; damaged data ends them.
#include "video/movie_player.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/memory_files.h"
#include "render/memory_surface.h"
#include "video/movie_fixtures.h"

namespace velmora::test {
namespace {

// Limited-range luma as the RGB grey the scaler gives.
int greyOf(int luma) { return std::clamp((luma - 16) * 255 / 219, 0, 255); }

class MoviePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spec_.luma = {16, 60, 100, 140, 180, 220, 235, 200, 120, 40};
    movie_ = encodeMovie(spec_);
    if (movie_.empty()) GTEST_SKIP() << "this FFmpeg build cannot write MPEG-1 movies";
    surface_->create(64, 48, kSurfaceRgb32, false);
  }
  bool open(const std::string& bytes) {
    MemoryFileFactory files(FileMap{{"movie.mpg", bytes}});
    std::shared_ptr<CFile> file = files.create();
    EXPECT_FALSE(file->open("movie.mpg"));
    return player_.open(file);
  }
  int grey() { return int(surface_->getPixel({10, 10}) & 0xFF); }

  TMovieSpec spec_;
  std::string movie_;
  CMoviePlayer player_;
  std::shared_ptr<CSurface> surface_ = std::make_shared<CSurface>();
};

TEST_F(MoviePlayerTest, FramesShowWhenTheClockReachesThem) {
  ASSERT_FALSE(open(movie_));
  EXPECT_EQ(player_.width(), 64);
  EXPECT_EQ(player_.height(), 48);
  // (ms after the first update, frame shown): 25 frames a second, 40 ms each.
  const struct {
    uint32_t elapsed;
    int frame;
  } steps[] = {{0, 0}, {20, 0}, {45, 1}, {130, 3}, {399, 9}};
  for (const auto& step : steps) {
    player_.update(1000 + step.elapsed, *surface_);
    EXPECT_NEAR(grey(), greyOf(spec_.luma[size_t(step.frame)]), 4) << step.elapsed;
    EXPECT_FALSE(player_.finished()) << step.elapsed;
  }
  EXPECT_EQ(surface_->getPixel({0, 0}) >> 24, 0xFFu);
  // The last picture stays for its frame's time.
  player_.update(1000 + 441, *surface_);
  EXPECT_TRUE(player_.finished());
  EXPECT_LE(player_.framesShown(), 5);
}

TEST_F(MoviePlayerTest, SoundGoesToTheSinkAtTheVolume) {
  spec_.sound = true;
  const std::string withSound = encodeMovie(spec_);
  ASSERT_FALSE(withSound.empty());
  int64_t frames[2] = {0, 0};
  int peak[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    CMoviePlayer player;
    player.setVolume(pass == 0 ? 0 : -602);  // full volume, then half
    player.setAudioSink([&, pass](const int16_t* samples, int32_t count) {
      frames[pass] += count;
      for (int32_t i = 0; i < count * 2; ++i)
        peak[pass] = std::max(peak[pass], std::abs(samples[i]));
    });
    MemoryFileFactory files(FileMap{{"movie.mpg", withSound}});
    std::shared_ptr<CFile> file = files.create();
    ASSERT_FALSE(file->open("movie.mpg"));
    ASSERT_FALSE(player.open(file));
    for (uint32_t t = 0; t < 1000 && !player.finished(); t += 17)
      player.update(1000 + t, *surface_);
    EXPECT_TRUE(player.finished());
  }
  // 10 frames at 25 fps are 0.4 s of sound at 44,100 Hz (the encoder pads its last frame).
  EXPECT_GE(frames[0], 17640);
  EXPECT_NEAR(peak[0], 8000, 800);
  EXPECT_NEAR(peak[1], peak[0] / 2, 400);
}

TEST_F(MoviePlayerTest, DamagedMoviesAreRefusedOrEndWhereTheDataEnds) {
  std::string garbled = movie_;
  for (size_t i = movie_.size() / 3; i < movie_.size(); i += 5)
    garbled[i] = char(garbled[i] ^ 0x33);
  const struct {
    const char* name;
    std::string bytes;
    bool refused;
  } cases[] = {
      {"empty", "", true},
      {"text", std::string(3000, 'a'), true},
      {"cut", movie_.substr(0, movie_.size() / 2), false},
      {"garbled", garbled, false},
  };
  for (const auto& c : cases) {
    CMoviePlayer player;
    MemoryFileFactory files(FileMap{{"movie.mpg", c.bytes}});
    std::shared_ptr<CFile> file = files.create();
    ASSERT_FALSE(file->open("movie.mpg"));
    ASSERT_EQ(player.open(file), c.refused) << c.name;
    if (c.refused) continue;
    for (uint32_t t = 0; t < 3000 && !player.finished(); t += 17)
      player.update(1000 + t, *surface_);
    EXPECT_TRUE(player.finished()) << c.name;
  }
}

}  // namespace
}  // namespace velmora::test
