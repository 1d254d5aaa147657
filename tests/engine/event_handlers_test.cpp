// Handler records and how they run: runHandler's three kinds, held events, key handlers,
// window buttons, the right-click routine and the errors of the seton tags.
#include <memory>
#include <set>
#include <string>

#include "engine/engine_fixture.h"
#include "engine/wait_tags/reader_input.h"
#include "stage/screen.h"

namespace velmora::test {
namespace {

class KeyInput final : public IReaderInput {
 public:
  bool roleTriggered(int role) override { return roles.count(role) != 0; }
  bool roleHeld(int) override { return false; }
  bool isDecide(int key) override { return decided.count(key) != 0; }
  bool isPush(int key) override { return pushed.count(key) != 0; }
  bool isDownEdge(int key) override { return decided.count(key) != 0; }

  std::set<int> roles, decided, pushed;
};

class EventHandlersTest : public EngineTest {
 protected:
  CVelmora& startGame(FileMap files) {
    CVelmora& engine = start(std::move(files));
    auto input = std::make_unique<KeyInput>();
    input_ = input.get();
    engine.setReaderInput(std::move(input));
    return engine;
  }
  void frame(std::set<int> roles = {}) {
    input_->roles = std::move(roles);
    runFrames(1);
    input_->roles.clear();
  }

  KeyInput* input_ = nullptr;
};

TEST_F(EventHandlersTest, HandlerKindsJumpCallOrRunOneTag) {
  // Each handler fires from a click wait in main.iet; "after" is what the wait's own
  // continuation would set.
  const struct {
    const char* handler;
    const char* expected;  // f.* variables once settled
  } cases[] = {
      // A jump abandons the wait.
      {"label=*jumped", "f.jumped=1\n"},
      // A call returns to the wait, which goes on waiting.
      {"label=*called call=1", "f.called=1\n"},
      // Another file's label.
      {"file=other.iet label=*there", "f.there=1\n"},
      // One tag, run in a context of its own, then back to the wait.
      {"handler=var name=f.tagged data=1", "f.tagged=1\n"},
      // A handler tag after the jump.
      {"label=*jumped handler=var name=f.first data=1", "f.first=1\nf.jumped=1\n"},
  };
  for (const auto& c : cases) {
    startGame({{"main.iet", std::string("[setonwindowbutton button=0 ") + c.handler +
                                "]\n[@]\n[var name=f.after data=1]\n[stop]\n"
                                "*jumped\n[var name=f.jumped data=1]\n[stop]\n"
                                "*called\n[var name=f.called data=1]\n[return]\n"},
               {"other.iet", "*there\n[var name=f.there data=1]\n[stop]\n"}});
    runFrames(2);
    EXPECT_TRUE(engine_->onWindowButton(0)) << c.handler;
    runFrames(2);
    std::string vars;
    for (const char* name : {"f.after", "f.called", "f.first", "f.jumped", "f.tagged", "f.there"}) {
      if (hasVar(name)) vars += std::string(name) + "=" + var(name) + "\n";
    }
    EXPECT_EQ(vars, c.expected) << c.handler;
    EXPECT_EQ(var("s.status.windowbutton"), "0");
    EXPECT_EQ(log_, "") << c.handler;
  }
}

TEST_F(EventHandlersTest, LabelAloneStaysInTheRegisteringFile) {
  startGame({{"main.iet",
              "[setonwindowbutton button=0 label=*back]\n[jump file=other.iet]\n"
              "*back\n[var name=f.back data=1]\n[stop]\n"},
             {"other.iet", "[stop]\n*back\n[var name=f.wrong data=1]\n[stop]\n"}});
  runFrames(2);
  EXPECT_TRUE(engine_->onWindowButton(0));
  runFrames(1);
  EXPECT_EQ(var("f.back"), "1");
  EXPECT_FALSE(hasVar("f.wrong"));
}

TEST_F(EventHandlersTest, CalledHandlerResumesTheInterruptedWait) {
  startGame({{"main.iet",
              "[setonpush key=13 label=*count call=1]\n[@]\n[var name=f.after data=1]\n[stop]\n"
              "*count\n[var name=f.n data=$f.n+1]\n[return]\n"}});
  frame();
  input_->decided = {13};
  frame();
  input_->decided.clear();
  frame();
  EXPECT_EQ(var("f.n"), "1");
  EXPECT_EQ(engine_->state(), CVelmora::kClickWait);
  EXPECT_FALSE(hasVar("f.after"));
  frame({0});
  EXPECT_EQ(var("f.after"), "1");
}

TEST_F(EventHandlersTest, KeyHandlersFireOnPressAndRepeatOnlyInClickWaitsAndStops) {
  startGame({{"main.iet",
              "[setonpush key=13 label=*enter call=1]\n"
              "[setonpush key=32 keyrepeat=1 label=*space call=1]\n"
              "[@]\n[wait time=100000]\n"
              "*enter\n[var name=f.enter data=$f.enter+1]\n[return]\n"
              "*space\n[var name=f.space data=$f.space+1]\n[return]\n"}});
  frame();
  // Enter held: only its press counts. Space repeating: every update counts.
  input_->decided = {13};
  input_->pushed = {13, 32};
  frame();
  input_->decided.clear();
  // A called handler's return ends its frame at the wait: Enter's routine runs in the
  // second update, then Space's call and its return take two updates each.
  for (int i = 0; i < 7; ++i) frame();
  EXPECT_EQ(var("f.enter"), "1");
  EXPECT_EQ(var("f.space"), "3");
  // In a condition wait key handlers are not asked.
  input_->pushed.clear();
  frame({0});
  input_->decided = {13};
  input_->pushed = {32};
  frame();
  frame();
  EXPECT_EQ(var("f.enter"), "1");
  EXPECT_EQ(var("f.space"), "3");
  EXPECT_EQ(engine_->state(), CVelmora::kConditionWait);
}

TEST_F(EventHandlersTest, ModeEventsRunTheirHandlers) {
  startGame({{"main.iet",
              "[automode]\n"
              "[setonautomodein handler=var name=f.autoin data=1]\n"
              "[setonautomodeout handler=var name=f.autoout data=1]\n"
              "[setoncommandskipin handler=var name=f.skipin data=1]\n"
              "[setoncommandskipout handler=var name=f.skipout data=1]\n"
              "[setondirchg handler=var name=f.dir data=$s.status.screendirection]\n"
              "[delondirchg]\n"
              "*top\n[@]\n[jump label=top]\n"}});
  // Each handler runs its tag in the update after the one that fired it.
  for (const int role : {9, 10, 12, 13}) {
    frame();
    frame({role});
  }
  frame();
  for (const char* name : {"f.autoin", "f.autoout", "f.skipin", "f.skipout"}) {
    EXPECT_EQ(var(name), "1") << name;
  }
  // A removed handler no longer runs; the direction is still reported.
  engine_->events().direction = 2;
  frame();
  EXPECT_FALSE(hasVar("f.dir"));
  EXPECT_EQ(var("s.status.screendirection"), "2");
  EXPECT_EQ(var("s.status.screendirectionprevious"), "0");
}

TEST_F(EventHandlersTest, EventsAreHeldDuringATransitionAndRunWhenItEnds) {
  CVelmora& engine = startGame(
      {{"main.iet",
        "[lyc id=a width=4 height=4 color=ff0000]\n[trans type=1 time=200 input=0]\n"
        "[var name=f.after data=1]\n[stop]\n*handler\n[var name=f.handled data=$f.after]\n"
        "[stop]\n"}});
  ASSERT_FALSE(engine.initScreen(nullptr));
  frame();
  ASSERT_EQ(engine.state(), CVelmora::kTransition);
  engine.dispatchEvent(0, false,
                       CScriptBlock("x", {{"file", "main.iet"}, {"label", "handler"}}, 0));
  frame({0});  // input=0: a click does not end this transition
  EXPECT_FALSE(hasVar("f.handled"));
  runFrames(20);
  // The held handler ran from the restored state, before the next scenario tag.
  EXPECT_EQ(var("f.handled"), "0");
  EXPECT_EQ(var("f.after"), "0");  // made by reading it, never set by the scenario
}

TEST_F(EventHandlersTest, ClickEndsAnInterruptibleTransition) {
  CVelmora& engine =
      startGame({{"main.iet",
                  "[lyc id=a width=4 height=4 color=ff0000]\n[trans type=1 time=1000]\n"
                  "[var name=f.after data=1]\n[stop]\n"}});
  ASSERT_FALSE(engine.initScreen(nullptr));
  frame();
  ASSERT_EQ(engine.state(), CVelmora::kTransition);
  frame({0});
  EXPECT_EQ(var("f.after"), "1");
  EXPECT_EQ(var("s.clickskip"), "1");
}

TEST_F(EventHandlersTest, NonPenetratingClicksAreTakenOncePerUpdate) {
  startGame({{"main.iet", "[stop]\n*a\n[var name=f.a data=1]\n[stop]\n"}});
  runFrames(1);
  const CScriptBlock first("x", {{"handler", "var"}, {"name", "f.first"}, {"data", "1"}}, 0);
  const CScriptBlock second("x", {{"handler", "var"}, {"name", "f.second"}, {"data", "1"}}, 0);
  const CScriptBlock through("x", {{"handler", "var"}, {"name", "f.through"}, {"data", "1"}}, 0);
  engine_->dispatchEvent(0, true, through);
  engine_->dispatchEvent(0, false, first);
  engine_->dispatchEvent(0, false, second);
  // Rollovers are taken apart from clicks.
  engine_->dispatchEvent(1, false, second);
  runFrames(3);
  EXPECT_EQ(var("f.first"), "1");
  EXPECT_EQ(var("f.through"), "1");
  EXPECT_EQ(var("f.second"), "1");  // from the rollover
  EXPECT_EQ(log_, "");
}

TEST_F(EventHandlersTest, WindowButtonsWithoutHandlersAreLeftToTheWindow) {
  startGame({{"main.iet", "[stop]\n[setonwindowbutton button=2 label=*x]\n*x\n[stop]\n"}});
  runFrames(1);
  EXPECT_FALSE(engine_->onWindowButton(0));
  EXPECT_FALSE(engine_->onWindowButton(2));
  engine_->caret().index = 1;
  engine_->setState(CVelmora::kRunning);
  runFrames(1);
  EXPECT_FALSE(engine_->onWindowButton(0));
  EXPECT_TRUE(engine_->onWindowButton(2));
  EXPECT_EQ(var("s.status.windowbutton"), "2");
}

TEST_F(EventHandlersTest, WindowButtonDefaultAndRemoval) {
  startGame(
      {{"main.iet",
        "[setonwindowbutton label=*any]\n[setonwindowbutton button=1 label=*max]\n"
        "[delonwindowbutton button=1]\n[stop]\n*any\n[var name=f.any data=$s.status.windowbutton]\n"
        "[delonwindowbutton]\n[stop]\n*max\n[var name=f.max data=1]\n[stop]\n"}});
  runFrames(1);
  EXPECT_TRUE(engine_->onWindowButton(1));
  runFrames(1);
  EXPECT_EQ(var("f.any"), "1");
  EXPECT_FALSE(hasVar("f.max"));
  EXPECT_FALSE(engine_->onWindowButton(0));
}

TEST_F(EventHandlersTest, WindowCloseLeavesHideModeBeforeItsHandlerRuns) {
  CVelmora& engine = startGame({{"main.iet",
                                 "[hide]\n[setonwindowbutton button=0 label=*closing]\n[@]\n"
                                 "*closing\n[var name=f.closing data=1]\n[stop]\n"}});
  frame();
  frame({3});
  ASSERT_EQ(engine.state(), CVelmora::kHidden);
  EXPECT_TRUE(engine.onWindowButton(0));
  frame();
  EXPECT_EQ(var("f.closing"), "1");
  EXPECT_EQ(engine.state(), CVelmora::kStopped);
}

TEST_F(EventHandlersTest, RightClickRoutineOpensLeavesAndTracksDepth) {
  CVelmora& engine =
      startGame({{"main.iet", "[@]\n[var name=f.after data=1]\n[stop]\n"},
                 {"rclick.iet",
                  "[var name=f.opened data=$f.opened+1]\n[call label=*inner]\n[stop]\n"
                  "*inner\n[var name=f.depth data=1]\n[stop]\n"
                  "*leave\n[var name=f.left data=1]\n[return]\n"}});
  frame();
  // Not allowed yet: the key does nothing.
  frame({1});
  EXPECT_FALSE(hasVar("f.opened"));
  engine.rightClick().enabled = true;
  frame({1});
  EXPECT_EQ(var("f.opened"), "1");
  EXPECT_TRUE(engine.rightClick().inside);
  EXPECT_EQ(engine.rightClick().depth, 1);
  // Inside, role 1 does not open it again; role 2 returns to depth 0 and runs *leave.
  frame({1});
  EXPECT_EQ(var("f.opened"), "1");
  frame({2});
  EXPECT_EQ(var("f.left"), "1");
  EXPECT_FALSE(engine.rightClick().inside);
  EXPECT_EQ(engine.state(), CVelmora::kClickWait);
  EXPECT_TRUE(engine.callStack().empty());
  frame({0});
  EXPECT_EQ(var("f.after"), "1");
}

TEST_F(EventHandlersTest, RightClickRequestAndItsOwnFile) {
  // exec's request opens it even when the key is not allowed; from its own file it does
  // nothing.
  CVelmora& engine = startGame(
      {{"main.iet", "[exec command=rclick]\n[@]\n[jump file=rclick.iet]\n"},
       {"rclick.iet", "[var name=f.opened data=$f.opened+1]\n[stop]\n*leave\n[return]\n"}});
  runFrames(3);
  EXPECT_EQ(var("f.opened"), "1");
  EXPECT_TRUE(engine.rightClick().inside);
  frame({2});
  frame({0});
  runFrames(2);
  EXPECT_EQ(var("f.opened"), "2");  // by the jump
  engine.requestMode(CVelmora::Request::RightClick);
  frame();
  EXPECT_EQ(var("f.opened"), "2");
  EXPECT_FALSE(engine.rightClick().inside);
}

TEST_F(EventHandlersTest, HandlerTagsWithoutTargetOrPlaceAreReported) {
  const struct {
    const char* tag;
    const char* message;
  } cases[] = {
      {"[setonclick id=nothing label=*x]", "指定されたレイヤーが見つかりません。"},
      {"[delonrollover id=nothing]", "指定されたレイヤーが見つかりません。"},
      {"[setonclick label=*x]", "指定されたレイヤーが見つかりません。"},
      {"[setonpush key=13 label=*missing]", "指定された場所は見つかりません。"},
      {"[setonpush key=320 label=*x]", "不正なパラメータです。"},
      {"[setonpush key=-1 label=*x]", "不正なパラメータです。"},
      {"[setonhidein file=missing.iet label=*x]", "指定された場所は見つかりません。"},
      {"[setonwindowbutton button=0 label=*missing]", "指定された場所は見つかりません。"},
  };
  for (const auto& c : cases) {
    log_.clear();
    startGame({{"main.iet", std::string(c.tag) + "\n[stop]\n*x\n[stop]\n"}});
    ASSERT_FALSE(engine_->initScreen(nullptr));
    runFrames(2);
    EXPECT_EQ(log_.rfind("main.iet(1): [", 0), 0u) << c.tag << ": " << log_;
    EXPECT_EQ(log_.find('\n'), log_.size() - 1) << c.tag << ": " << log_;
    EXPECT_NE(log_.find(std::string("] ") + c.message), std::string::npos) << c.tag << ": " << log_;
    // Nothing was registered.
    EXPECT_TRUE(engine_->events().push.empty()) << c.tag;
    EXPECT_FALSE(engine_->onWindowButton(0)) << c.tag;
    EXPECT_TRUE(engine_->events().mode(ModeEvent::HideIn).name.empty()) << c.tag;
  }
}

}  // namespace
}  // namespace velmora::test
