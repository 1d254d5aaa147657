// Frame pacing against a clock the test moves by hand.
#include <gtest/gtest.h>

#include <vector>

#include "app/fps.h"
#include "platform/platform.h"

namespace velmora {
namespace {

class FakeClock final : public platform::IClock {
 public:
  uint32_t now() const override { return now_; }
  void sleep(uint32_t ms) override {
    sleeps.push_back(ms);
    now_ += ms;
  }
  void advance(uint32_t ms) { now_ += ms; }
  uint32_t now_ = 5000;
  std::vector<uint32_t> sleeps;
};

// Frame start times of `frames` frames whose update and draw take `work` ms each.
std::vector<uint32_t> frameStarts(FakeClock& clock, CFps& fps, int frames, uint32_t work) {
  std::vector<uint32_t> starts;
  for (int i = 0; i < frames; ++i) {
    fps.step();
    starts.push_back(fps.now());
    clock.advance(work);
  }
  return starts;
}

TEST(Fps, SixtyFramesASecondAlternateSixteenAndSeventeen) {
  FakeClock clock;
  CFps fps(clock);
  const std::vector<uint32_t> starts = frameStarts(clock, fps, 61, 2);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const uint32_t gap = starts[i] - starts[i - 1];
    EXPECT_TRUE(gap == 16 || gap == 17) << i << ": " << gap;
  }
  // Sixty periods take one second to within a millisecond: the fraction is carried.
  EXPECT_NEAR(static_cast<double>(starts.back() - starts.front()), 1000.0, 1.0);
  for (uint32_t ms : clock.sleeps) EXPECT_GE(ms, 1u);
}

TEST(Fps, SlowUpdateSkipsDrawsUntilTheScheduleCatchesUp) {
  FakeClock clock;
  CFps fps(clock);
  frameStarts(clock, fps, 5, 1);
  fps.step();
  clock.advance(40);  // one 40 ms update
  int skipped = 0;
  int frames = 0;
  for (; frames < 10; ++frames) {
    fps.step();
    if (!fps.skipDraw()) break;
    ++skipped;
    clock.advance(1);
  }
  EXPECT_GE(skipped, 1);
  EXPECT_LT(frames, 10) << "drawing never resumed";
}

TEST(Fps, LongStallRestartsTheSchedule) {
  FakeClock clock;
  CFps fps(clock);
  frameStarts(clock, fps, 5, 1);
  fps.step();
  clock.advance(2000);
  fps.step();
  EXPECT_FALSE(fps.skipDraw());
  EXPECT_EQ(fps.remainder(), 0.0f);
  // The next frame is paced normally again instead of 120 catch-up updates.
  clock.advance(1);
  fps.step();
  EXPECT_FALSE(fps.skipDraw());
}

TEST(Fps, UnthrottledNeitherSleepsNorSkips) {
  FakeClock clock;
  CFps fps(clock);
  fps.setUnthrottled(true);
  for (int i = 0; i < 10; ++i) {
    fps.step();
    EXPECT_FALSE(fps.skipDraw());
  }
  EXPECT_TRUE(clock.sleeps.empty());
}

}  // namespace
}  // namespace velmora
