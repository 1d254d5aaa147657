// Scenes built by the layer, transition and tween tags, run headless by the built program;
// screenshots are compared with the blend and tween arithmetic.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/temp_folder.h"
#include "image/png.h"
#include "render/blend.h"
#include "render/surface.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Rgb {
  int r, g, b;
};

// The pixels of a screenshot; empty when it is missing or does not decode.
class Shot {
 public:
  explicit Shot(const fs::path& file) {
    const std::string bytes = slurp(file);
    CPng png;
    ok_ = !bytes.empty() &&
          !png.decode(surface_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  bool ok() const { return ok_; }
  Rgb at(int x, int y) const {
    const uint32_t p = surface_.getPixel({x, y});
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  }

 private:
  CSurface surface_;
  bool ok_ = false;
};

// Blend results may round either way by one step.
::testing::AssertionResult near(const Rgb& got, double r, double g, double b) {
  if (std::abs(got.r - r) <= 1 && std::abs(got.g - g) <= 1 && std::abs(got.b - b) <= 1) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b
                                       << ") expected (" << r << "," << g << "," << b << ")";
}

// Frame k of a headless run starts at 1000 + floor(k x 50 / 3) ms.
double frameTime(int frame) { return 1000 + (frame * 50) / 3; }

// The value a linear 0..1 ramp that started at `start` over `duration` ms has on frame k.
double ramp(int frame, double start, double duration) {
  return std::clamp((frameTime(frame) - start) / duration, 0.0, 1.0);
}

// A shot requested for frame N shows the last frame drawn by then, which the frame pacing
// may have left a frame or two behind: the pixel must match one of those frames.
template <typename Expected>
::testing::AssertionResult nearRecentFrame(const Rgb& got, int frame, Expected expected) {
  for (int k = frame; k >= frame - 2; --k) {
    const auto [r, g, b] = expected(k);
    if (near(got, r, g, b)) return ::testing::AssertionSuccess();
  }
  const auto [r, g, b] = expected(frame);
  return near(got, r, g, b) << " (frame " << frame << ")";
}

class LayerTagsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n");
  }
  // Runs the game headless with the input script; returns the exit status.
  int run(const std::string& input, int frames) {
    const std::string inputFile = out_.write("input.txt", input);
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + out_.str() + "' '" VELMORA_EXE "' '" +
        game_.str() + "' -headless -debug 1 -frames " + std::to_string(frames) + " -input '" +
        inputFile + "' -log '" + (out_.path() / "log.txt").string() + "' 2>'" +
        (out_.path() / "err.txt").string() + "'";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string shot(const std::string& name) const { return (out_.path() / name).string(); }
  std::string log() const { return slurp(out_.path() / "log.txt"); }

  TempFolder game_;
  TempFolder out_;
};

TEST_F(LayerTagsE2eTest, ColourLayerMovesAndIsDeleted) {
  // A sync tween that keeps the layer in place holds each scene for 100 ms.
  game_.write("main.iet",
              "[lyc id=a width=100 height=50 color=80ff0000]\n"
              "[lyc id=c.d width=10 height=10 color=00ff00]\n"
              "[lyprop id=a left=10 top=20]\n[lyprop id=c left=15 top=25]\n[flip]\n"
              "[lytween id=a param=left from=10 to=10 time=100 sync=1]\n"
              "[lyprop id=a left=200 top=100 alpha=255]\n[flip]\n"
              "[lytween id=a param=top from=100 to=100 time=100 sync=1]\n"
              "[lydel id=a]\n[lydel id=c]\n[flip]\n[stop]\n");
  ASSERT_EQ(run("4 shot " + shot("placed.png") + "\n11 shot " + shot("moved.png") + "\n20 shot " +
                    shot("deleted.png") + "\n",
                24),
            0)
      << slurp(out_.path() / "err.txt");
  EXPECT_EQ(log(), "");
  const Shot placed(shot("placed.png"));
  ASSERT_TRUE(placed.ok());
  // 0x80 red over black: 255 x 128 / 255.
  EXPECT_TRUE(near(placed.at(10, 20), 128, 0, 0));
  EXPECT_TRUE(near(placed.at(109, 69), 128, 0, 0));
  EXPECT_TRUE(near(placed.at(9, 20), 0, 0, 0));
  EXPECT_TRUE(near(placed.at(110, 70), 0, 0, 0));
  // Moving the container moves the layer inside it, drawn above "a".
  EXPECT_TRUE(near(placed.at(15, 25), 0, 255, 0));
  EXPECT_TRUE(near(placed.at(24, 34), 0, 255, 0));
  EXPECT_TRUE(near(placed.at(25, 35), 128, 0, 0));

  const Shot moved(shot("moved.png"));
  ASSERT_TRUE(moved.ok());
  EXPECT_TRUE(near(moved.at(10, 20), 0, 0, 0));
  // alpha 255 leaves the node opaque; the image keeps its own 0x80 alpha.
  EXPECT_TRUE(near(moved.at(200, 100), 128, 0, 0));
  EXPECT_TRUE(near(moved.at(299, 149), 128, 0, 0));
  EXPECT_TRUE(near(moved.at(300, 150), 0, 0, 0));

  const Shot deleted(shot("deleted.png"));
  ASSERT_TRUE(deleted.ok());
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{200, 100}, {15, 25}, {299, 149}}) {
    EXPECT_TRUE(near(deleted.at(x, y), 0, 0, 0)) << x << "," << y;
  }
}

TEST_F(LayerTagsE2eTest, CrossfadeRevealsTheBackPageLinearly) {
  game_.write("main.iet",
              "[lyc id=bg1 width=320 height=240 color=ff0000]\n[flip]\n"
              "[lyc id=bg2 width=320 height=240 color=0000ff]\n"
              "[trans type=1 time=1000]\n[lyc id=top width=10 height=10 color=00ff00]\n"
              "[flip]\n[stop]\n");
  // The fade starts on frame 1 (1016 ms), and ends on frame 61 (2016 ms).
  ASSERT_EQ(run("3 shot " + shot("f3.png") + "\n31 shot " + shot("f31.png") + "\n46 shot " +
                    shot("f46.png") + "\n70 shot " + shot("f70.png") + "\n",
                72),
            0);
  EXPECT_EQ(log(), "");
  for (const int frame : {3, 31, 46}) {
    const Shot s(shot("f" + std::to_string(frame) + ".png"));
    ASSERT_TRUE(s.ok()) << frame;
    // The new picture is blended over the old one with the fade's alpha.
    EXPECT_TRUE(nearRecentFrame(s.at(160, 120), frame, [](int k) {
      BlendParams p;
      p.alpha = int(std::floor(ramp(k, 1016, 1000) * 255 + 0.5));
      const uint32_t pixel = blendPixelOpaque(0xFFFF0000u, 0xFF0000FFu, p);
      return std::make_tuple(double((pixel >> 16) & 0xFF), 0.0, double(pixel & 0xFF));
    }));
  }
  // The end of the fade flips the pages and the script goes on: its layer shows with its flip.
  const Shot end(shot("f70.png"));
  ASSERT_TRUE(end.ok());
  EXPECT_TRUE(near(end.at(160, 120), 0, 0, 255));
  EXPECT_TRUE(near(end.at(5, 5), 0, 255, 0));
}

TEST_F(LayerTagsE2eTest, SyncTweenHoldsTheScriptUntilItEnds) {
  game_.write("main.iet",
              "[lyc id=a width=20 height=20 color=ffffff]\n[flip]\n[var name=f.before data=1]\n"
              "[lytween id=a param=left from=0 to=100 time=500 sync=1]\n"
              "[var name=f.after data=1]\n[stop]\n");
  // Started on frame 1 (1016 ms), it ends at 1516 ms, on frame 31; dumps follow the frame.
  const std::string early = (out_.path() / "early.txt").string();
  const std::string late = (out_.path() / "late.txt").string();
  ASSERT_EQ(
      run("16 shot " + shot("mid.png") + "\n30 dumpvars " + early + "\n31 dumpvars " + late + "\n",
          34),
      0);
  EXPECT_NE(slurp(early).find("f.before=1"), std::string::npos);
  EXPECT_EQ(slurp(early).find("f.after"), std::string::npos);
  EXPECT_NE(slurp(late).find("f.after=1"), std::string::npos);
  // The white square's left edge follows 100 x t / 500 from 1016 ms.
  const Shot mid(shot("mid.png"));
  ASSERT_TRUE(mid.ok());
  int left = 0;
  while (left < 320 && mid.at(left, 5).r == 0) ++left;
  bool matched = false;
  for (int k = 16; k >= 14; --k) {
    matched = matched || left == int(100 * ramp(k, 1016, 500));
  }
  EXPECT_TRUE(matched) << left;
  EXPECT_TRUE(near(mid.at(left + 19, 5), 255, 255, 255));
  EXPECT_TRUE(near(mid.at(left + 20, 5), 0, 0, 0));
}

}  // namespace
}  // namespace velmora
