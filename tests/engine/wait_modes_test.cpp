// Click waits, timed waits, auto mode, both skips and hide mode, driven by scripted roles.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/velmora_layer.h"
#include "engine/engine_fixture.h"
#include "engine/wait_tags/reader_input.h"
#include "stage/screen.h"

namespace velmora::test {
namespace {

// Answers the waits from sets the test fills for the next update, and remembers the order
// in which roles were asked.
class ScriptedInput final : public IReaderInput {
 public:
  bool roleTriggered(int role) override {
    asked.push_back(role);
    return roles.count(role) != 0;
  }
  bool roleHeld(int role) override { return held.count(role) != 0; }
  bool isDecide(int key) override { return decided.count(key) != 0; }
  bool isPush(int key) override { return pushed.count(key) != 0; }
  bool isDownEdge(int key) override { return decided.count(key) != 0; }

  std::set<int> roles, held, decided, pushed;
  std::vector<int> asked;
};

class WaitModesTest : public EngineTest {
 protected:
  CVelmora& startGame(FileMap files) {
    CVelmora& engine = start(std::move(files));
    auto input = std::make_unique<ScriptedInput>();
    input_ = input.get();
    engine.setReaderInput(std::move(input));
    return engine;
  }
  // One update with these roles triggered.
  void frame(std::set<int> roles = {}) {
    input_->roles = std::move(roles);
    runFrames(1);
    input_->roles.clear();
  }
  // Runs frames until the variable exists; answers the frame time it appeared at (0 when
  // it did not within `limit` frames).
  uint32_t timeOf(const std::string& name, int limit = 200) {
    for (int i = 0; i < limit; ++i) {
      const uint32_t at = now_;
      runFrames(1);
      if (hasVar(name)) return at;
    }
    return 0;
  }

  ScriptedInput* input_ = nullptr;
};

TEST_F(WaitModesTest, ClickWaitsProceedOnRoleZero) {
  startGame({{"main.iet", "[@]\n[var name=f.a data=1]\n[@]\n[var name=f.b data=1]\n"}});
  runFrames(5);
  EXPECT_EQ(engine_->state(), CVelmora::kClickWait);
  EXPECT_FALSE(hasVar("f.a"));
  frame({0});
  EXPECT_EQ(var("f.a"), "1");
  EXPECT_FALSE(hasVar("f.b"));
  // Other roles do not proceed.
  frame({1, 3, 5});
  EXPECT_FALSE(hasVar("f.b"));
  frame({0});
  EXPECT_EQ(var("f.b"), "1");
}

TEST_F(WaitModesTest, WaitInputModesTimesAndSkip) {
  // The wait starts at 1000 ms and frames come every 17 ms; "clickAt" clicks in that frame
  // (-1 never), "skip" holds the control-skip key. `endsAt` is the frame time at which the
  // next tag ran.
  const struct {
    const char* tag;
    int clickAt;
    bool skip;
    uint32_t endsAt;
    const char* clickskip;
  } cases[] = {
      {"[wait time=500 input=1]", -1, false, 1510, "0"},  // first update past 1500 ms
      {"[wait time=500 input=1]", 3, false, 1051, "1"},   // a click ends it early
      {"[wait time=500]", 3, false, 1510, "0"},           // input 0 ignores clicks
      {"[wait time=500 input=2]", 3, false, 1510, "0"},   // without a skip, input 2 waits
      {"[wait time=500 input=2]", -1, true, 1000, "0"},   // and with one it does nothing
      {"[wait time=500 input=1]", -1, true, 1017, "1"},   // a skip clicks for the reader
      {"[wait time=500]", -1, true, 1510, "0"},           // input 0 waits even while skipping
      {"[wait se=voice]", -1, false, 1000, "0"},          // no such channel: no wait
  };
  for (const auto& c : cases) {
    now_ = 1000;
    startGame({{"main.iet", std::string("[var name=s.clickskip data=0]\n") + c.tag +
                                "\n[var name=f.after data=1]\n[stop]\n"}});
    if (c.skip) input_->held = {14};
    uint32_t endsAt = 0;
    for (int i = 0; i < 60 && endsAt == 0; ++i) {
      const uint32_t at = now_;
      frame(i == c.clickAt ? std::set<int>{0} : std::set<int>{});
      if (hasVar("f.after")) endsAt = at;
    }
    EXPECT_EQ(endsAt, c.endsAt) << c.tag;
    EXPECT_EQ(var("s.clickskip"), c.clickskip) << c.tag;
  }
}

TEST_F(WaitModesTest, AutoModeWaitsItsDelayAfterThePageAndTheKeysFollowTheOptions) {
  startGame({{"main.iet",
              "[var name=s.automodewait data=100]\n[@]\n[automode]\n[@]\n[var name=f.a data=1]\n"
              "[@]\n[var name=f.b data=1]\n[@]\n[var name=f.c data=1]\n[@]\n"
              "[automode stopbyclick=0]\n[@]\n[var name=f.d data=1]\n[@]\n"
              "[var name=f.e data=1]\n[@]\n"}});
  // Not allowed before the automode tag.
  frame({9});
  EXPECT_EQ(var("s.status.automode"), "0");
  frame({0});
  frame({9});
  EXPECT_EQ(var("s.status.automode"), "1");
  // The delay starts with the next update and ends on the first one more than 100 ms on.
  const uint32_t started = now_;
  const uint32_t at = timeOf("f.a");
  EXPECT_GT(at, started + 100);
  EXPECT_LE(at, started + 100 + 2 * 17);
  EXPECT_EQ(timeOf("f.b") - at, 119u);  // 7 frames of 17 ms: the first past 100 ms
  // Any role of role 10 stops it; the click is not a click of the wait.
  frame({10});
  EXPECT_EQ(var("s.status.automode"), "0");
  runFrames(20);
  EXPECT_FALSE(hasVar("f.c"));
  frame({0});
  EXPECT_EQ(var("f.c"), "1");
  frame({0});  // reaches the wait after stopbyclick=0
  frame({9});
  EXPECT_EQ(var("s.status.automode"), "1");
  // With stopbyclick "0" role 10 no longer cancels it: role 11 does.
  frame({10});
  EXPECT_EQ(var("s.status.automode"), "1");
  frame({11});
  EXPECT_EQ(var("s.status.automode"), "0");
}

TEST_F(WaitModesTest, StopEndsAutoModeUnlessTold) {
  for (const char* option : {"", " stopbystop=0"}) {
    startGame({{"main.iet", std::string("[var name=s.automodewait data=0]\n[automode") + option +
                                "]\n[@]\n[stop]\n"}});
    frame();
    frame({9});
    EXPECT_EQ(var("s.status.automode"), "1");
    runFrames(20);
    EXPECT_EQ(engine_->state(), CVelmora::kStopped) << option;
    EXPECT_EQ(var("s.status.automode"), *option ? "1" : "0") << option;
  }
}

TEST_F(WaitModesTest, CommandSkipStopsAtUnreadTextUnlessSkipUnreadIsOn) {
  const char* scenario =
      "*loop\n[var name=f.n data=$f.n+1]\n[@]\n[if estimate=$f.n<3]\n[jump label=loop]\n[/if]\n"
      "[var name=f.new data=1]\n[@]\n[var name=f.end data=1]\n";
  for (const bool unread : {false, true}) {
    startGame({{"main.iet", std::string(unread ? "[skip unread=1]\n" : "") + scenario}});
    frame();
    frame({0});  // the first pass reads the loop
    ASSERT_EQ(var("f.n"), "2");
    frame({12});
    EXPECT_EQ(var("s.status.commandskip"), "1");
    runFrames(10);
    EXPECT_EQ(var("f.new"), "1");
    EXPECT_EQ(hasVar("f.end"), unread) << unread;
    EXPECT_EQ(var("s.status.commandskip"), unread ? "1" : "0");
  }
}

TEST_F(WaitModesTest, CommandSkipCancelKeyAndSkipTagStopBothSkips) {
  startGame({{"main.iet", "*top\n[@]\n[jump label=top]\n"}});
  frame();
  frame({0});
  frame({12});
  EXPECT_EQ(var("s.status.commandskip"), "1");
  frame({13});
  EXPECT_EQ(var("s.status.commandskip"), "0");
  // The skip tag with allow "0" stops a held control skip and keeps it off.
  startGame({{"main.iet", "[@]\n[skip allow=0]\n[@]\n[@]\n[var name=f.end data=1]\n"}});
  input_->held = {14};
  runFrames(3);
  EXPECT_EQ(var("s.status.controlskip"), "0");
  EXPECT_FALSE(hasVar("f.end"));
}

TEST_F(WaitModesTest, ControlSkipLastsWhileItsKeyIsHeld) {
  startGame({{"main.iet",
              "[setoncontrolskipin handler=var name=f.in data=1]\n"
              "[setoncontrolskipout handler=var name=f.out data=1]\n"
              "[@]\n[var name=f.a data=1]\n[@]\n[var name=f.b data=1]\n[@]\n[var name=f.c data=1]\n"
              "[@]\n[var name=f.d data=1]\n"}});
  frame();
  input_->held = {14};
  runFrames(2);
  EXPECT_EQ(var("s.status.controlskip"), "1");
  EXPECT_EQ(var("f.in"), "1");
  EXPECT_EQ(var("f.b"), "1");
  input_->held.clear();
  runFrames(5);
  EXPECT_EQ(var("s.status.controlskip"), "0");
  EXPECT_EQ(var("f.out"), "1");
  EXPECT_FALSE(hasVar("f.c"));
}

TEST_F(WaitModesTest, HideModeFadesTheLayersOutAndBackAndHoldsEvents) {
  CVelmora& engine = startGame({{"main.iet",
                                 "[lyc id=a width=4 height=4 color=ff0000]\n"
                                 "[lyc id=b width=4 height=4 color=00ff00]\n[flip]\n"
                                 "[hide window=a,b]\n"
                                 "[setonhidein handler=var name=f.in data=1]\n"
                                 "[setonhideout handler=var name=f.out data=1]\n[@]\n"}});
  EXPECT_FALSE(engine.initScreen(nullptr));
  frame();
  const auto alpha = [this](const char* id) {
    return engine_->screen().getRootLayer()->find(id)->getAlpha();
  };
  frame({3});
  // The hide-in handler's tag runs in a context of its own in the next update.
  frame();
  EXPECT_EQ(engine.state(), CVelmora::kHidden);
  EXPECT_EQ(var("f.in"), "1");
  // An event in hide mode is held until the mode ends.
  engine.dispatchEvent(
      0, false, CScriptBlock("x", {{"handler", "var"}, {"name", "f.held"}, {"data", "1"}}, 0));
  EXPECT_FALSE(hasVar("f.held"));
  now_ += 500 - 2 * 17;
  frame();
  EXPECT_NEAR(alpha("a"), 0.5f, 0.02f);
  EXPECT_NEAR(alpha("b"), 0.5f, 0.02f);
  now_ += 500;
  frame({0, 1});  // hide mode asks role 4 only
  EXPECT_EQ(engine.state(), CVelmora::kHidden);
  EXPECT_FLOAT_EQ(alpha("a"), 0.0f);
  frame({4});
  frame();
  EXPECT_EQ(engine.state(), CVelmora::kClickWait);
  EXPECT_EQ(var("f.out"), "1");
  EXPECT_EQ(var("f.held"), "1");
  EXPECT_LT(alpha("a"), 0.05f);
  now_ += 1000;
  frame();
  EXPECT_FLOAT_EQ(alpha("a"), 1.0f);
  EXPECT_FLOAT_EQ(alpha("b"), 1.0f);
}

TEST_F(WaitModesTest, RolesAreAskedInTheirOrder) {
  startGame({{"main.iet", "[hide]\n[@]\n[wait time=100000]\n"}});
  engine_->rightClick().enabled = true;
  frame();
  input_->asked.clear();
  frame();
  // Auto and skip are off: the wait asks right-click, hide, backlog, auto, skip, click.
  EXPECT_EQ(input_->asked, (std::vector<int>{1, 3, 5, 9, 12, 0}));
  frame({0});
  input_->asked.clear();
  frame();
  // A condition wait asks nothing.
  EXPECT_EQ(input_->asked, std::vector<int>{});
  engine_->modes().autoMode = true;
  engine_->modes().commandSkip = true;
  engine_->modes().skipAllowed = false;
  input_->asked.clear();
  frame();
  EXPECT_EQ(input_->asked, (std::vector<int>{10, 13}));
}

}  // namespace
}  // namespace velmora::test
