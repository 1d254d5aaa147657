/*
 * Checks TTween timing: start delay, loops, yoyos, loop delay and carried lateness, with
 * update(now) returning true once finished. It also covers integer truncation, finish versus stop,
 * CTweenQueue running tweens in sequence, CTweenRegistry ids across maps with completions that
 * change the registry, and easeFromName. The first update of a tween starts its clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/tween/easing.h"
#include "display/tween/tween_queue.h"
#include "display/tween/tween_registry.h"
#include "display/tween/typed_tween.h"

namespace velmora {
namespace {

// One update call at time now, with the value the setter should hold afterwards and the expected
// return.
struct Step {
  uint32_t now;
  float value;
  bool finished;
};

// Tween settings for one timing scenario, followed by the updates to replay against it.
struct TimingCase {
  const char* name;
  int32_t duration, delay, loops, yoyos, loopDelay;
  std::vector<Step> steps;
};

// Worked cases: with a delay of 100, at 1600 the tween is 500 of 1000 ms in, giving 50. With one
// loop and lateness, 2030 is 30 ms into the second run, giving 3. A loop delay of 100 minus that
// 30 waits until 2100, so 2600 gives 50. At 3500 the run is 1500 late, which is more than its
// length, so it restarts at 3500 and 4000 gives 50.
TEST(TweenTest, TimingOfDelaysLoopsYoyosAndLateness) {
  // All cases tween 0 -> 100 linearly; the first update starts the clock.
  const TimingCase cases[] = {
      {"delay holds the start value",
       1000,
       100,
       0,
       0,
       0,
       {{1000, 0, false},
        {1100, 0, false},
        {1600, 50, false},
        {2100, 100, true},
        {9000, 100, true}}},
      {"time 0 jumps to the end after the delay",
       0,
       50,
       0,
       0,
       0,
       {{1000, 0, false}, {1050, 0, false}, {1051, 100, true}}},
      {"one loop repeats from the start",
       1000,
       0,
       1,
       0,
       0,
       {{1000, 0, false}, {2000, 0, false}, {2500, 50, false}, {3000, 100, true}}},
      {"yoyo 1 runs there and back",
       1000,
       0,
       0,
       1,
       0,
       {{1000, 0, false},
        {1500, 50, false},
        {2000, 100, false},
        {2250, 75, false},
        {3000, 0, true}}},
      {"lateness is carried into the next run",
       1000,
       0,
       1,
       0,
       0,
       {{1000, 0, false}, {2030, 3, false}, {3000, 100, true}}},
      {"loop delay waits, minus the lateness",
       1000,
       0,
       1,
       0,
       100,
       {{1000, 0, false},
        {2030, 0, false},
        {2100, 0, false},
        {2600, 50, false},
        {3100, 100, true}}},
      {"a run late by more than its length restarts now",
       1000,
       0,
       1,
       0,
       0,
       {{1000, 0, false}, {3500, 0, false}, {4000, 50, false}}},
      {"endless loops never finish",
       100,
       0,
       -1,
       0,
       0,
       {{1000, 0, false}, {1150, 50, false}, {100000, 0, false}, {100050, 50, false}}},
      {"negative times count as 0", -5, -7, 0, 0, -9, {{1000, 0, false}, {1001, 100, true}}},
  };
  // Each case uses a fresh tween. The value starts at -1 so that a missing first write shows up.
  for (const TimingCase& c : cases) {
    float value = -1;
    TTween<float> tween([&value](float v) { value = v; }, 0, 100, c.duration);
    tween.setDelay(c.delay);
    tween.setLoops(c.loops);
    tween.setYoyos(c.yoyos);
    tween.setLoopDelay(c.loopDelay);
    for (const Step& s : c.steps) {
      EXPECT_EQ(tween.update(s.now), s.finished) << c.name << " @" << s.now;
      EXPECT_FLOAT_EQ(value, s.value) << c.name << " @" << s.now;
    }
  }
}

// The second run is dated from 2000, when the first one ended, not from the late update at 2030.
TEST(TweenTest, LateRunStartsInThePast) {
  TTween<float> tween([](float) {}, 0, 100, 1000);
  tween.setLoops(1);
  tween.update(1000);
  tween.update(2030);
  EXPECT_EQ(tween.getStartTime(), 2000u);
  EXPECT_EQ(tween.getEndTime(), 3000u);
}

// Values truncate toward zero: 10 x 0.99 gives 9 and -9.9 gives -9. Half of 3e12 exceeds the int
// range and clamps to 2147483647.
TEST(TweenTest, IntegerTweensTruncateTowardZero) {
  const struct {
    double to;
    uint32_t at;
    int expected;
  } cases[] = {{10, 1500, 5}, {10, 1990, 9}, {-10, 1990, -9}, {3e12, 1500, 2147483647}};
  for (const auto& c : cases) {
    int value = 0;
    TTween<int> tween([&value](int v) { value = v; }, 0, c.to, 1000);
    tween.update(1000);
    tween.update(c.at);
    EXPECT_EQ(value, c.expected) << c.to << " @" << c.at;
  }
}

// finish jumps to the end value and calls the completion once, even on an endless tween. A second
// finish adds no completion, and later updates report finished.
TEST(TweenTest, FinishAndStopEndTheTween) {
  float value = 0;
  int completions = 0;
  TTween<float> endless([&value](float v) { value = v; }, 0, 100, 1000);
  endless.setLoops(-1);
  endless.setCompletion([&completions] { ++completions; });
  endless.update(1000);
  endless.update(1500);
  endless.finish();
  EXPECT_EQ(value, 100);
  EXPECT_EQ(completions, 1);
  endless.finish();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(endless.update(2000));

  TTween<float> stopped([&value](float v) { value = v; }, 0, 10, 1000);
  stopped.setCompletion([&completions] { ++completions; });
  stopped.update(1000);
  stopped.update(1500);
  // stop keeps the current value of 5 and skips the completion, so the count stays at 1.
  stopped.stop();
  EXPECT_TRUE(stopped.update(3000));
  EXPECT_EQ(value, 5);
  EXPECT_EQ(completions, 1);
}

// Each tween lasts 100 ms. At 1100 the first writes 10 and the second starts by writing 10. At
// 1150 the second is halfway, giving 15. finish runs the rest to 30 and empties the queue.
TEST(TweenTest, QueueRunsTweensOneAfterAnother) {
  std::vector<float> values;
  auto make = [&values](double from, double to) {
    return std::make_shared<TTween<float>>([&values](float v) { values.push_back(v); }, from, to,
                                           100);
  };
  CTweenQueue queue;
  queue.push(make(0, 10));
  queue.push(make(10, 20));
  queue.push(make(20, 30));
  EXPECT_FALSE(queue.update(1000));
  EXPECT_FALSE(queue.update(1100));  // the first ends, the second starts at once
  EXPECT_EQ(values, (std::vector<float>{0, 10, 10}));
  EXPECT_FALSE(queue.update(1150));
  EXPECT_EQ(values.back(), 15);
  queue.finish();
  EXPECT_EQ(values.back(), 30);
  EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(queue.update(5000));

  CTweenQueue empty;
  EXPECT_TRUE(empty.update(1000));
}

// Ids come from one counter across maps, so tb gets 1 in map 1. Updates run both maps, and at 1100
// the 100 ms tween ta has finished and is removed.
TEST(TweenRegistryTest, IdsMapsAndUpdates) {
  CTweenRegistry registry;
  float a = 0, b = 0;
  auto ta = std::make_shared<TTween<float>>([&a](float v) { a = v; }, 0, 1, 100);
  auto tb = std::make_shared<TTween<float>>([&b](float v) { b = v; }, 0, 1, 300);
  EXPECT_EQ(registry.add(ta), 0);
  registry.selectMap(1);
  EXPECT_EQ(registry.add(tb), 1);
  EXPECT_EQ(registry.getMap(0).size(), 1u);
  EXPECT_EQ(registry.find(1), tb);
  EXPECT_EQ(registry.find(7), nullptr);
  registry.update(1000);
  registry.update(1100);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(registry.find(0), nullptr);  // finished tweens leave
  EXPECT_NE(registry.find(1), nullptr);
  EXPECT_FALSE(registry.remove(1));
  EXPECT_TRUE(registry.remove(1));
  EXPECT_EQ(registry.size(), 0u);
}

// The zero-length tween finishes on the second update. Its completion removes the victim (id 1),
// adds a tween and removes itself. The added tween is first updated one frame later.
TEST(TweenRegistryTest, CompletionsMayChangeTheRegistry) {
  CTweenRegistry registry;
  std::vector<int> started;
  int laterUpdates = 0;
  auto victim = std::make_shared<TTween<float>>([](float) {}, 0, 1, 1000);
  auto first = std::make_shared<TTween<float>>([](float) {}, 0, 1, 0);
  first->setCompletion([&] {
    registry.remove(1);  // the next tween
    registry.add(
        std::make_shared<TTween<float>>([&laterUpdates](float) { ++laterUpdates; }, 0, 1, 100));
    registry.remove(0);  // itself, while it runs
  });
  registry.add(first);
  registry.add(victim);
  registry.update(1000);
  registry.update(1001);
  EXPECT_EQ(laterUpdates, 0);  // registered during the update: waits a frame
  EXPECT_EQ(registry.size(), 1u);
  registry.update(1002);
  EXPECT_EQ(laterUpdates, 1);
}

// Names match only in lowercase. Unknown, uppercase and empty names give 0.
TEST(EaseNameTest, NamesMapToCurves) {
  EXPECT_EQ(easeFromName("easeout_bounce"), kEaseOutBounce);
  EXPECT_EQ(easeFromName("easein_quad"), 1);
  EXPECT_EQ(easeFromName("easeinout_bounce"), 30);
  EXPECT_EQ(easeFromName("none"), 0);
  EXPECT_EQ(easeFromName("EASEIN_QUAD"), 0);
  EXPECT_EQ(easeFromName(""), 0);
}

}  // namespace
}  // namespace velmora
