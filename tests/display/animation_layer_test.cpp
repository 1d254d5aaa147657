// Animation layers: frame timing, loops, the end marker, and the anime tag operations.
#include "display/animation_layer.h"

#include <gtest/gtest.h>

#include "display/velmora_layer.h"
#include "display_test_support.h"

namespace velmora {
namespace {

using test::CTestRenderer;
using test::makeSurface;

// Three frames of widths 10, 11 and 12, shown from 0, 100 and 200 ms after the start. An optional
// end marker at 300 ms closes one cycle. now is the clock the animation reads.
struct Fixture {
  uint32_t now = 1000;
  // The clock lambda captures this, so a Fixture must stay where it was built and not be copied or
  // moved.
  CAnimationLayer animation{[this]() { return now; }};
  std::shared_ptr<ILayer> frames[3];
  Fixture(int32_t loops, bool endMarker) {
    for (int i = 0; i < 3; ++i) {
      auto layer = std::make_shared<CLayer>();
      layer->setSurface(makeSurface(10 + i, 5));
      frames[i] = layer;
    }
    animation.reset(frames[0]);
    animation.addFrame(100, frames[1]);
    animation.addFrame(200, frames[2]);
    if (endMarker) animation.addFrame(300, nullptr);
    animation.setLoops(loops);
  }
  // Moves the clock, advances, and returns the index of the current frame, or -1 when none of the
  // three is current.
  int shown(uint32_t at) {
    now = at;
    animation.advance();
    for (int i = 0; i < 3; ++i) {
      if (animation.getCurrentFrame() == frames[i]) return i;
    }
    return -1;
  }
};

TEST(AnimationLayerTest, LoopOnceThenStayOnLastFrame) {
  Fixture f(1, true);
  // With loops 1 the sequence restarts once, at 1300. At 1600 it stops on the last frame, and the
  // loop count has been spent to 0. The width of 12 is that of the frame shown.
  const std::pair<uint32_t, int> timeline[] = {{1000, 0}, {1099, 0}, {1100, 1}, {1250, 2},
                                               {1299, 2}, {1300, 0}, {1450, 1}, {1599, 2},
                                               {1600, 2}, {5000, 2}};
  for (const auto& [t, frame] : timeline) EXPECT_EQ(f.shown(t), frame) << t;
  EXPECT_EQ(f.animation.getLoops(), 0);
  EXPECT_FLOAT_EQ(f.animation.getWidth(), 12.0f);
}

TEST(AnimationLayerTest, ForeverAndWithoutEndMarker) {
  Fixture forever(-1, true);
  EXPECT_EQ(forever.shown(1000), 0);
  EXPECT_EQ(forever.shown(1000 + 300 * 1000 + 150), 1);  // a long pause skips whole cycles
  EXPECT_EQ(forever.shown(1000 + 300 * 1000 + 299), 2);
  // 300 × 1001 + 10 lands 10 ms into a later cycle, so frame 0 shows again.
  EXPECT_EQ(forever.shown(1000 + 300 * 1001 + 10), 0);
  Fixture open(-1, false);
  EXPECT_EQ(open.shown(1000), 0);
  // With no end marker the sequence never closes, and the last frame stays however late the clock
  // is.
  EXPECT_EQ(open.shown(100000), 2);
  // An end marker at 0 must not spin.
  Fixture zero(-1, false);
  // After reset(nullptr) the only entry is an end marker at 0, so no frame is current and the
  // layer has zero width: its right edge equals its x.
  zero.animation.reset(nullptr);
  zero.animation.addFrame(0, nullptr);
  EXPECT_EQ(zero.shown(2000), -1);
  EXPECT_FALSE(zero.animation.hasCurrentFrame());
  EXPECT_FLOAT_EQ(zero.animation.getRight(), zero.animation.getX());
}

TEST(AnimationLayerTest, FrameChangeMakesItDirty) {
  Fixture f(-1, true);
  f.shown(1000);
  f.animation.draw(CMatrix2D(), 1.0f);
  f.animation.commitDirtyFlags();
  f.now = 1050;
  // Reading the dirty flags follows the clock. At 1050 frame 0 is still current, so there is no
  // shape bit; at 1120 frame 1 has taken over and the bit is set.
  EXPECT_EQ(f.animation.getDirtyFlags() & kDirtyShape, 0u);
  f.now = 1120;
  EXPECT_NE(f.animation.getDirtyFlags() & kDirtyShape, 0u);
  EXPECT_EQ(f.animation.getCurrentFrame(), f.frames[1]);
}

}  // namespace
}  // namespace velmora
