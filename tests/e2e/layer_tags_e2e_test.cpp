// Scenes built by the layer, transition and tween tags, run headless by the built program;
// screenshots are compared with the blend and tween arithmetic.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/shot.h"
#include "render/blend.h"

namespace velmora {
namespace {

using test::near;
using test::nearRecentFrame;
using test::ramp;
using test::Shot;
using test::slurp;

class LayerTagsE2eTest : public test::HeadlessGame {};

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
