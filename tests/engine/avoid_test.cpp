// The avoid screen: its keys, the sound held where it was, and the scenario held still.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/avoid_tags/avoid_mode.h"
#include "engine/engine_fixture.h"
#include "engine/sound_tags/engine_sound.h"
#include "engine/wait_tags/reader_input.h"
#include "input/velmora_key_config.h"
#include "sound/sound_fixtures.h"

namespace velmora::test {
namespace {

constexpr int kAvoid = CVelmoraKeyConfig::kRoleAvoid;
constexpr int kLeave = CVelmoraKeyConfig::kRoleLeaveAvoid;

class RoleInput final : public IReaderInput {
 public:
  bool roleTriggered(int role) override { return roles.count(role) != 0; }
  bool roleHeld(int) override { return false; }
  bool isDecide(int) override { return false; }
  bool isPush(int) override { return false; }
  bool isDownEdge(int) override { return false; }
  std::set<int> roles;
};

class AvoidTest : public EngineTest {
 protected:
  // A quarter-second effect the script waits for, then a marker variable.
  CVelmora& startGame(const std::string& avoidTag) {
    const std::string tone = waveFile(22050, 16, 2, constantPcm16(22050 / 4, 2, 8000));
    CVelmora& engine = start({{"main.iet", avoidTag + "\n[seplay id=v file=se/s.wav]\n[wait se=v]\n"
                                                      "[var name=f.after data=1]\n[stop]\n"
                                                      "*wb\n[var name=f.wb data=1]\n[stop]\n"},
                              {"se/s.wav", tone},
                              {"avoid.png", ""}});
    auto input = std::make_unique<RoleInput>();
    input_ = input.get();
    engine.setReaderInput(std::move(input));
    return engine;
  }
  // Frames with the device's share pulled after each; answers the loudest sample heard.
  int frames(int count, std::set<int> roles = {}) {
    std::vector<int16_t> out(750 * 2);
    int loudest = 0;
    for (int k = 0; k < count; ++k) {
      input_->roles = k == 0 ? roles : std::set<int>{};
      engine_->update(now_);
      engine_->sound().mixer()->mix(out.data(), 750);
      for (int16_t s : out) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
      now_ += 17;
    }
    input_->roles.clear();
    return loudest;
  }
  int avoidStatus() { return engine_->variables().getInt("s.status.avoid"); }

  RoleInput* input_ = nullptr;
};

TEST_F(AvoidTest, AvoidHoldsTheSoundAndTheScenarioUntilItIsLeft) {
  startGame("[avoid file=avoid.png]");
  EXPECT_GT(frames(3), 0);
  EXPECT_EQ(avoidStatus(), 0);

  // A second and a half: four times the effect's length, so a merely muted effect would end
  // and the wait after it would let the script run on.
  EXPECT_EQ(frames(90, {kAvoid}), 0);
  EXPECT_EQ(avoidStatus(), 1);
  EXPECT_TRUE(engine_->avoidMode()->on());
  EXPECT_NE(engine_->sound().channelState("v"), 0);
  EXPECT_FALSE(hasVar("f.after"));

  // Leaving resumes the effect where it was: it is heard again and then ends.
  EXPECT_GT(frames(2, {kLeave}), 0);
  EXPECT_EQ(avoidStatus(), 0);
  EXPECT_FALSE(engine_->avoidMode()->on());
  // The end countdown runs over the whole streaming buffer, so allow a few seconds.
  for (int k = 0; k < 240 && engine_->sound().channelState("v") != 0; ++k) frames(1);
  EXPECT_EQ(engine_->sound().channelState("v"), 0);
  EXPECT_TRUE(hasVar("f.after"));
}

TEST_F(AvoidTest, TheKeysFollowTheAvoidPicture) {
  const struct {
    const char* tag;
    std::set<int> roles;
    bool on;
  } cases[] = {
      {"[avoid file=avoid.png]", {kAvoid}, true},
      {"[avoid file=avoid.png]", {kLeave}, false},           // leaving while not shown does nothing
      {"", {kAvoid}, false},                                 // no picture: no avoid screen
      {"[avoid file=avoid.png]\n[avoid]", {kAvoid}, false},  // an empty file turns it off
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    startGame(c.tag);
    frames(1);
    frames(1, c.roles);
    EXPECT_EQ(engine_->avoidMode()->on(), c.on);
    EXPECT_EQ(avoidStatus(), c.on ? 1 : 0);
  }
}

TEST_F(AvoidTest, WindowButtonsFollowThePolicy) {
  const struct {
    const char* policy;
    bool handled, stillOn, handlerRan;
  } cases[] = {
      {"0", true, true, false},
      {"1", false, true, false},
      {"2", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy);
    startGame(std::string("[avoid file=avoid.png windowbutton=") + c.policy +
              "]\n[setonwindowbutton button=0 label=*wb]");
    frames(1);
    frames(1, {kAvoid});
    ASSERT_TRUE(engine_->avoidMode()->on());
    EXPECT_EQ(engine_->onWindowButton(0), c.handled);
    EXPECT_EQ(engine_->avoidMode()->on(), c.stillOn);
    frames(2);
    EXPECT_EQ(hasVar("f.wb"), c.handlerRan);
  }
}

}  // namespace
}  // namespace velmora::test
