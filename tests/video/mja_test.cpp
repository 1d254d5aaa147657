// MJA videos written by velmora-tool mja from JPEG frames, played on a clock the test sets.
#include "video/mja.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/memory_files.h"
#include "render/memory_surface.h"
#include "support/temp_folder.h"
#include "tools/mja_command.h"
#include "video/video_fixtures.h"

namespace velmora::test {
namespace {

// Frame i is grey 2 x i (alpha frames: 255 - 2 x i), 8 x 8 pixels.
std::string makeMja(const TempFolder& folder, int frames, bool alpha, int fps = 30) {
  for (int i = 0; i < frames; ++i) {
    char name[32];
    // Zero-padded names keep name order equal to frame order for the tool.
    std::snprintf(name, sizeof(name), "f%03d", i);
    // 2 x i stays within a byte for the frame counts used here (at most 90, so at most 178).
    const auto grey = static_cast<uint8_t>(2 * i);
    folder.write(std::string("frames/") + name + ".jpg", encodeJpeg(8, 8, 3, grey, grey, grey));
    if (alpha) {
      folder.write(std::string("frames/") + name + "_a.jpg",
                   encodeJpeg(8, 8, 1, static_cast<uint8_t>(255 - 2 * i)));
    }
  }
  const std::string out = (folder / "movie.mja").string();
  // Arguments are the rate flag, the output path, then the folder of frames; 0 means the tool
  // succeeded.
  EXPECT_EQ(tool::mjaCommand({"-r", std::to_string(fps), out, (folder / "frames").string()}), 0);
  // Reads the whole written file back as bytes.
  std::ifstream in(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::shared_ptr<CFile> memoryFile(const std::string& bytes, const std::string& name = "movie.mja") {
  MemoryFileFactory files(FileMap{{name, bytes}});
  std::shared_ptr<CFile> file = files.create();
  // open returns false on success, the same convention CMja::open and the tool follow below.
  EXPECT_FALSE(file->open(name));
  return file;
}

// Reads the low 8 bits of pixel (3, 3); for a grey frame every colour channel carries the same
// value.
int greyAt(CSurface& surface) { return int(surface.getPixel({3, 3}) & 0xFF); }

class MjaTest : public ::testing::Test {
 protected:
  // Time starts at 1000 ms so that elapsed times are simple offsets from it.
  uint32_t now_ = 1000;
  // The clock reads now_, so a test moves time by assigning now_ before update().
  VideoClock clock_ = [this] { return now_; };
};

TEST_F(MjaTest, ThreeSecondsAtThirtyFramesEndOnTheLastFrame) {
  TempFolder folder;
  const std::string bytes = makeMja(folder, 90, false);
  auto surface = std::make_shared<CSurface>();
  CMja video(clock_);
  int completions = 0;
  video.setCompletion([&] { ++completions; });
  // The third argument false asks for no looping.
  ASSERT_FALSE(video.open(memoryFile(bytes), surface, false));
  EXPECT_EQ(video.frameCount(), 90);
  EXPECT_EQ(surface->getFormat(), kSurfaceRgb32);
  EXPECT_EQ(surface->getWidth(), 8);
  EXPECT_EQ(video.shownFrame(), 0);
  // An RGB32 surface is fully opaque in its top byte.
  EXPECT_EQ(surface->getPixel({0, 0}) >> 24, 0xFFu);

  video.update();  // starts the clock
  // (elapsed ms, frame shown): frame = floor(elapsed / 33.33...).
  const struct {
    uint32_t elapsed;
    int frame;
  } steps[] = {{20, 0}, {40, 1}, {1010, 30}, {2960, 88}};
  for (const auto& step : steps) {
    now_ = 1000 + step.elapsed;
    video.update();
    EXPECT_EQ(video.shownFrame(), step.frame) << step.elapsed;
    // A tolerance of 2 allows for JPEG loss in the grey level.
    EXPECT_NEAR(greyAt(*surface), 2 * step.frame, 2) << step.elapsed;
    EXPECT_TRUE(video.isPlaying());
  }
  // 2970 / 33.33 = 89.1 reaches frame 89, the last, so playback stops and the completion fires.
  now_ = 1000 + 2970;
  video.update();
  EXPECT_EQ(video.shownFrame(), 89);
  EXPECT_FALSE(video.isPlaying());
  EXPECT_EQ(completions, 1);
  // Later updates neither fire the completion again nor move off the last frame.
  now_ += 1000;
  video.update();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(video.shownFrame(), 89);
}

TEST_F(MjaTest, LoopingRestartsAtTheLastFrameWithoutCompletion) {
  TempFolder folder;
  const std::string bytes = makeMja(folder, 10, false, 10);  // 100 ms a frame
  auto surface = std::make_shared<CSurface>();
  CMja video(clock_);
  int completions = 0;
  video.setCompletion([&] { ++completions; });
  ASSERT_FALSE(video.open(memoryFile(bytes), surface, true));
  video.update();
  now_ += 950;
  video.update();
  EXPECT_EQ(video.shownFrame(), 9);  // the last frame restarts the clock
  // The clock restarted at 950 ms, so 150 ms later is frame 1 with grey 2.
  now_ += 150;
  video.update();
  EXPECT_EQ(video.shownFrame(), 1);
  EXPECT_NEAR(greyAt(*surface), 2, 2);
  EXPECT_TRUE(video.isPlaying());
  EXPECT_EQ(completions, 0);
}

// Alpha images make the surface ARGB32 with per-pixel alpha of 255 - 2 x i.
TEST_F(MjaTest, AlphaFramesGivePerPixelAlpha) {
  TempFolder folder;
  const std::string bytes = makeMja(folder, 3, true);
  auto surface = std::make_shared<CSurface>();
  CMja video(clock_);
  ASSERT_FALSE(video.open(memoryFile(bytes), surface, false));
  EXPECT_TRUE(video.hasAlpha());
  EXPECT_EQ(surface->getFormat(), kSurfaceArgb32);
  EXPECT_NEAR(int(surface->getPixel({2, 2}) >> 24), 255, 2);
  video.update();
  // At 30 fps, 70 ms is frame 2.1, shown as frame 2 with alpha 251.
  now_ += 70;
  video.update();
  EXPECT_EQ(video.shownFrame(), 2);
  EXPECT_NEAR(int(surface->getPixel({2, 2}) >> 24), 251, 2);
}

TEST_F(MjaTest, DamagedFilesAreRefusedOrPlayedAsFarAsTheyGo) {
  TempFolder folder;
  const std::string good = makeMja(folder, 4, false);
  // The size of frame 1's record: the file is header, then four records.
  const uint32_t first = uint8_t(good[8]) | uint32_t(uint8_t(good[9])) << 8;
  // The second record starts after the 8-byte header, frame 1's 4-byte size field and its data.
  const size_t second = 8 + 4 + first;

  std::string badSignature = good;
  badSignature[0] = 'X';
  std::string noRate = good;
  // Bytes 4 to 7 are zeroed to make the frame rate 0.
  noRate.replace(4, 4, std::string(4, '\0'));
  std::string hugeSize = good;
  // An oversized length for the second record leaves only frame 1 playable.
  hugeSize.replace(second, 4, "\xFF\xFF\xFF\x7F");
  std::string garbledFrame = good;
  // The size stays intact but 40 bytes of JPEG data are overwritten, so four frames are still
  // counted.
  garbledFrame.replace(second + 4, 40, std::string(40, '\x55'));
  const struct {
    const char* name;
    std::string bytes;
    bool refused;
    int frames;
  } cases[] = {
      {"signature", badSignature, true, 0},
      {"frame rate 0", noRate, true, 0},
      {"header only", good.substr(0, 8), true, 0},
      {"first frame cut", good.substr(0, 20), true, 0},
      {"last frame cut", good.substr(0, good.size() - 10), false, 3},
      {"size past the end", hugeSize, false, 1},
      {"garbled frame 1", garbledFrame, false, 4},
  };
  for (const auto& c : cases) {
    auto surface = std::make_shared<CSurface>();
    CMja video(clock_);
    // open returns true when it refuses the file.
    EXPECT_EQ(video.open(memoryFile(c.bytes), surface, false), c.refused) << c.name;
    if (c.refused) continue;
    EXPECT_EQ(video.frameCount(), c.frames) << c.name;
    // Every frame is asked for; one that does not decode leaves the picture as it was.
    now_ = 1000;
    video.update();
    for (int i = 1; i <= 4; ++i) {
      // Steps of 34 ms go past one 33.33 ms frame each, so the fourth step (136 ms) is past the
      // last frame of every case.
      now_ = 1000 + uint32_t(i) * 34;
      video.update();
    }
    EXPECT_FALSE(video.isPlaying()) << c.name;
    // Whatever was refused to decode, the surface must still have been allocated.
    EXPECT_NE(surface->getRow(0), nullptr) << c.name;
  }
}

TEST(MjaToolTest, RefusesFoldersItCannotTurnIntoAVideo) {
  TempFolder folder;
  const std::string jpeg = encodeJpeg(4, 4, 3, 10, 20, 30);
  folder.write("noalpha/f0.jpg", jpeg);
  folder.write("noalpha/f1.jpg", jpeg);
  folder.write("noalpha/f0_a.jpg", encodeJpeg(4, 4, 1, 9));
  folder.write("orphan/f0.jpg", jpeg);
  folder.write("orphan/g_a.jpg", jpeg);
  folder.write("notjpeg/f0.jpg", "GIF89a");
  folder.write("empty/readme.txt", "no frames");
  const std::string out = (folder / "out.mja").string();
  // Each folder fails with 1: "noalpha" has alpha for only one frame, "orphan" has an alpha image
  // with no matching frame, "notjpeg" is not JPEG, "empty" has no frames and "missing" does not
  // exist.
  for (const char* dir : {"noalpha", "orphan", "notjpeg", "empty", "missing"}) {
    EXPECT_EQ(tool::mjaCommand({out, (folder / dir).string()}), 1) << dir;
  }
  // Bad arguments give 2: a missing folder argument, or a rate of 0.
  EXPECT_EQ(tool::mjaCommand({out}), 2);
  EXPECT_EQ(tool::mjaCommand({"-r", "0", out, (folder / "noalpha").string()}), 2);
  // No failed run leaves an output file behind.
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace velmora::test
