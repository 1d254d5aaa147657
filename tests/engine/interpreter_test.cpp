// The interpretation loop, the control tags and dereferencing.
#include <new>
#include <stdexcept>

#include "engine/engine_fixture.h"

namespace velmora::test {
namespace {

// Two var tags and no wait run to the file's end inside the first update, so runFrames stops after
// one frame because the state is already kExit.
TEST_F(EngineTest, ScenarioWithoutWaitsEndsInTheFirstFrame) {
  CVelmora& engine = start({{"main.iet", "[var name=f.a data=1]\n[var name=f.b data=2]\n"}});
  ASSERT_FALSE(bootFailed_);
  EXPECT_EQ(runFrames(), 1);
  EXPECT_EQ(engine.state(), CVelmora::kExit);
  EXPECT_EQ(var("f.b"), "2");
}

// init answers true when it fails; here the boot name from ini.Boot, "main.iet", is not among the
// files.
TEST_F(EngineTest, MissingBootScenarioFailsInit) {
  start({{"other.iet", "x"}});
  EXPECT_TRUE(bootFailed_);
}

// The boot name "main" carries no extension, yet main.iet is found and runs.
TEST_F(EngineTest, BootNameWithoutExtensionStillRuns) {
  start({{"main.iet", "[var name=f.a data=1]\n"}}, 1, kCharsetUtf8, "main");
  ASSERT_FALSE(bootFailed_);
  runFrames();
  EXPECT_EQ(var("f.a"), "1");
}

// f.after reads 7, so running off the end of sub.iet went back to the tag after the call, and the
// end of main.iet then ended the game.
TEST_F(EngineTest, EndOfCalledFileReturnsToTheTagAfterTheCall) {
  start({{"main.iet", "[call file=sub.iet]\n[var name=f.after data=$f.in]\n"},
         {"sub.iet", "[var name=f.in data=7]\n"}});
  runFrames();
  EXPECT_EQ(var("f.after"), "7");
  EXPECT_EQ(engine_->state(), CVelmora::kExit);
}

// Each boot ends the game before its second tag: a return with an empty call stack, or reaching
// the end of a file entered by jump, leaves no place to go back to.
TEST_F(EngineTest, ReturnWithEmptyStackAndEndOfJumpedFileEndTheGame) {
  for (const char* boot :
       {"[return]\n[var name=f.no data=1]\n", "[jump file=sub.iet]\n[var name=f.no data=1]\n"}) {
    start({{"main.iet", boot}, {"sub.iet", "[var name=f.sub data=1]\n"}});
    runFrames();
    EXPECT_EQ(engine_->state(), CVelmora::kExit) << boot;
    EXPECT_FALSE(hasVar("f.no")) << boot;
  }
}

// The call adds 1 in *sub, returns, then adds 10, giving 11; the jump names "end" without a star
// and still reaches *end.
TEST_F(EngineTest, CallAndJumpToLabels) {
  start({{"main.iet",
          "[call label=*sub]\n[var name=f.order data=$f.order+10]\n[jump label=end]\n"
          "*sub\n[var name=f.order data=$f.order+1]\n[return]\n*end\n[var name=f.end data=1]\n"}});
  runFrames();
  EXPECT_EQ(var("f.order"), "11");
  EXPECT_EQ(var("f.end"), "1");
}

// Each failure is logged as "file(line): [tag params] message" and the next tag runs; the failed
// call left nothing on the call stack.
TEST_F(EngineTest, MissingPlacesAreLoggedAndExecutionGoesOn) {
  start({{"main.iet", "[jump label=nowhere]\n[call file=none.iet]\n[var name=f.next data=1]\n"}});
  runFrames();
  EXPECT_EQ(var("f.next"), "1");
  EXPECT_NE(log_.find("main.iet(1): [jump label=\"nowhere\"] 指定された場所は見つかりません。\n"),
            std::string::npos)
      << log_;
  EXPECT_NE(log_.find("main.iet(2): [call file=\"none.iet\"] 指定された場所は見つかりません。\n"),
            std::string::npos)
      << log_;
  EXPECT_TRUE(engine_->callStack().empty());
}

TEST_F(EngineTest, StopWaitsForeverAndExitEnds) {
  start({{"main.iet", "[var name=f.a data=1]\n[stop]\n[var name=f.b data=1]\n"}});
  EXPECT_EQ(runFrames(5), 5);
  EXPECT_EQ(engine_->state(), CVelmora::kStopped);
  EXPECT_FALSE(hasVar("f.b"));
  engine_->enqueue(CScriptBlock("exit", {}, 0));
  // The queue runs only while running; state 3 keeps waiting.
  runFrames(2);
  EXPECT_EQ(engine_->state(), CVelmora::kStopped);
}

// jumpTo answers false on success and moves a stopped engine back to running; the tag enqueued
// before it is dropped, so f.queued never appears.
TEST_F(EngineTest, JumpFromAWaitResumesRunningAndDropsTheQueue) {
  start({{"main.iet", "[stop]\n*target\n[var name=f.t data=$f.t+1]\n[stop]\n"}});
  runFrames(2);
  ASSERT_EQ(engine_->state(), CVelmora::kStopped);
  engine_->enqueue(CScriptBlock("var", {{"name", "f.queued"}, {"data", "1"}}, 0));
  ASSERT_FALSE(engine_->jumpTo("", "target"));
  runFrames(2);
  EXPECT_EQ(var("f.t"), "1");
  EXPECT_FALSE(hasVar("f.queued"));
}

TEST_F(EngineTest, PendingTagsRunBeforeTheNextScenarioTag) {
  start({{"main.iet", "[var name=f.s data=$f.q]\n"}});
  engine_->enqueue(CScriptBlock("var", {{"name", "f.q"}, {"data", "queued"}}, 0));
  runFrames();
  EXPECT_EQ(var("f.s"), "queued");
}

// One $ reads a variable once, $$ twice: f.ref holds "f.v", whose value is x. $f.n+1 is evaluated
// to 5, a malformed expression gives an empty string, and reading an undefined variable gives 0
// and creates it.
TEST_F(EngineTest, DereferencingOnceTwiceAndExpressions) {
  start({{"main.iet",
          "[var name=f.v data=x]\n[var name=f.ref data=f.v]\n[var name=f.n data=4]\n"
          "[var name=f.one data=$f.v]\n[var name=f.two data=$$f.ref]\n"
          "[var name=f.sum data=$f.n+1]\n[var name=f.bad data=$)(]\n"
          "[var name=f.new data=$f.undefined]\n"}});
  runFrames();
  EXPECT_EQ(var("f.one"), "x");
  EXPECT_EQ(var("f.two"), "x");
  EXPECT_EQ(var("f.sum"), "5");
  EXPECT_EQ(var("f.bad"), "");
  EXPECT_EQ(var("f.new"), "0");
  EXPECT_TRUE(hasVar("f.undefined"));
}

// The first pass reads the mark as 0 and the jumped-back second pass reads 1, because tag 0 was
// marked on the way; marks are keyed by file and tag index.
TEST_F(EngineTest, AlreadyReadMarks) {
  start({{"main.iet",
          "*top\n[var name=f.last data=$s.status.alreadyread]\n[if estimate=$f.n==0]\n"
          "[var name=f.first data=$f.last]\n[/if]\n[var name=f.n data=$f.n+1]\n"
          "[if estimate=$f.n<2]\n[jump label=top]\n[/if]\n[alreadyread]\n"}});
  runFrames();
  EXPECT_EQ(var("f.first"), "0");
  EXPECT_EQ(var("f.last"), "1");
  EXPECT_TRUE(engine_->alreadyRead().contains("main.iet", 0));
  // A tag named alreadyread is never marked.
  const auto& tags = engine_->scenarios().find("main.iet")->tags;
  ASSERT_EQ(tags.back().name, "alreadyread");
  EXPECT_FALSE(engine_->alreadyRead().contains("main.iet", static_cast<int32_t>(tags.size() - 1)));
}

// tag's data is a tag name followed by key, value pairs, with a backslash keeping a comma inside a
// value; a key without a value or empty data is logged as an invalid parameter, and the tag after
// a valid jump is skipped.
TEST_F(EngineTest, TagTagBuildsAndRunsATag) {
  start({{"main.iet",
          "[tag data=jump,label,top]\n[var name=f.skipped data=1]\n*top\n"
          "[tag data=jump,label]\n[tag data=\"\"]\n[stop]\n"}});
  runFrames();
  engine_->execute(CScriptBlock("tag", {{"data", "var,name,f.c\\,d,data,1\\,2"}}, 0), false);
  EXPECT_FALSE(hasVar("f.skipped"));
  EXPECT_EQ(var("f.c,d"), "1,2");
  EXPECT_NE(log_.find("main.iet(4): [tag data=\"jump,label\"] パラメータが不正です。"),
            std::string::npos)
      << log_;
  EXPECT_NE(log_.find("main.iet(5): [tag data=\"\"] パラメータが不正です。"), std::string::npos)
      << log_;
}

// The logged tag quotes every parameter value, including ones that were unquoted in the scenario.
TEST_F(EngineTest, UnknownTagsAreLoggedAndSkipped) {
  start({{"main.iet", "[nosuch a=1 b=\"x y\"]\n[var name=f.next data=1]\n"}});
  runFrames();
  EXPECT_EQ(var("f.next"), "1");
  EXPECT_EQ(log_,
            "main.iet(1): [nosuch a=\"1\" b=\"x y\"] 未知のタグ、または未定義のマクロです。\n");
}

// The logged parameters are sorted by name, not kept in scenario order. ini.Width is set after
// start but before any frame, and f.w reads 640.
TEST_F(EngineTest, VarTagErrorsAreLoggedWithTheTag) {
  start({{"main.iet",
          "[var system=substr source=abc position=-1 length=1 name=f.x]\n"
          "[var name=f.w system=screen_width]\n[var name=f.full system=fullscreen]\n"}});
  CDynamicVariables::instance().setInt("ini.Width", 640);
  runFrames();
  EXPECT_EQ(
      log_,
      "main.iet(1): [var length=\"1\" name=\"f.x\" position=\"-1\" source=\"abc\" "
      "system=\"substr\"] positionパラメータまたはlengthパラメータに負の値が設定されています。\n");
  EXPECT_EQ(var("f.w"), "640");
  EXPECT_EQ(var("f.full"), "0");
}

TEST_F(EngineTest, BlocksFollowTheirConditions) {
  start({{"main.iet",
          "[if estimate=0]\n[var name=f.r data=$f.r+1]\n[elseif estimate=-1]\n"
          "[var name=f.r data=$f.r+10]\n[else]\n[var name=f.r data=$f.r+100]\n[/if]\n"
          "[if estimate=0x1]\n[var name=f.hex data=1]\n[/if]\n"
          "[loop estimate=0]\n[var name=f.never data=1]\n[/loop]\n"
          "[loop estimate=$f.i<3]\n[if estimate=$f.i==1]\n[var name=f.one data=1]\n[/if]\n"
          "[var name=f.i data=$f.i+1]\n[/loop]\n"}});
  runFrames();
  EXPECT_EQ(var("f.r"), "10");
  EXPECT_FALSE(hasVar("f.hex"));
  EXPECT_FALSE(hasVar("f.never"));
  EXPECT_EQ(var("f.i"), "3");
  EXPECT_EQ(var("f.one"), "1");
}

// An [if] that is false and never closed skips to the end of the file; f.runs stays 1, so the
// scenario did not start over.
TEST_F(EngineTest, UnclosedFalseBlockSkipsToTheEndInsteadOfRestarting) {
  start(
      {{"main.iet", "[var name=f.runs data=$f.runs+1]\n[if estimate=0]\n[var name=f.x data=1]\n"}});
  runFrames();
  EXPECT_EQ(var("f.runs"), "1");
  EXPECT_EQ(engine_->state(), CVelmora::kExit);
}

// With the cap at 70,000 tags per update, the endless jump halts the update while the state is
// still running, and the report is written once.
TEST_F(EngineTest, CircularJumpEndsTheUpdateWithAReport) {
  start({{"main.iet", "[var name=f.a data=1]\n*top\n[jump label=top]\n"}});
  engine_->setMaxTagsPerUpdate(70'000);
  engine_->update(now_);
  EXPECT_EQ(engine_->state(), CVelmora::kRunning);
  EXPECT_GE(engine_->tagsExecuted(), 70'000u);
  // The report names the file and line of the looping tag, as other log lines do.
  EXPECT_EQ(log_,
            "main.iet(3): [jump label=\"top\"] "
            "スクリプトが停止せずに実行され続けています。\n");
}

// Each reading of the watchdog clock adds 10,000, so ten seconds pass after a single step and the
// update stops well before 200,000 tags.
TEST_F(EngineTest, UpdateWithoutYieldEndsAfterTenSecondsOnTheClock) {
  start({{"main.iet", "*top\n[jump label=top]\n"}});
  uint32_t clock = 0;
  engine_->setWatchdogClock([&clock] { return clock += 10'000; });
  engine_->update(now_);
  EXPECT_LT(engine_->tagsExecuted(), 200'000u);
  EXPECT_NE(
      log_.find("main.iet(2): [jump label=\"top\"] スクリプトが停止せずに実行され続けています。"),
      std::string::npos)
      << log_;
  // The next frame goes on where it stopped.
  engine_->update(now_ + 17);
  EXPECT_EQ(engine_->state(), CVelmora::kRunning);
}

// Each level pushed counts once, up to kMaxCallDepth. In the first case the boot level also counts
// before its first call, giving kMaxCallDepth + 1. In the second case only pushed levels count, so
// the total is kMaxCallDepth.
TEST_F(EngineTest, CallsAndMacrosShareOneDepthLimit) {
  struct Case {
    FileMap files;
    const char* refusal;  // the single line reporting the refused call
  };
  // Log lines are indented two spaces per level, and the indent stops growing at
  // kMaxLogIndentLevels levels.
  const std::string indent(2 * CVelmora::kMaxLogIndentLevels, ' ');
  const Case cases[] = {
      // A call of the file's own start.
      {{{"main.iet", "[var name=f.n data=$f.n+1]\n[call]\n"}},
       "main.iet(2): [call] 呼び出しが深すぎるため、実行しません。\n"},
      // A macro and a call that call each other.
      {{{"main.iet", "[m]\n"},
        {"macro.iet", "*m\n[var name=f.n data=$f.n+1]\n[call file=sub.iet]\n"},
        {"sub.iet", "[var name=f.n data=$f.n+1]\n[m]\n"}},
       "sub.iet(2): [m] マクロの呼び出しが深すぎるため、実行しません。\n"},
  };
  for (const Case& c : cases) {
    log_.clear();
    start(c.files);
    runFrames();
    EXPECT_EQ(engine_->state(), CVelmora::kExit) << c.refusal;
    // Every level up to the limit ran once: the stack never held more.
    EXPECT_EQ(var("f.n"), std::to_string(c.files.count("sub.iet") ? CVelmora::kMaxCallDepth
                                                                  : CVelmora::kMaxCallDepth + 1))
        << c.refusal;
    // Logged once, with the indentation capped.
    EXPECT_EQ(log_, indent + c.refusal);
  }
}

// The call stack fills to kMaxCallDepth and stays there while the loop keeps asking, but the
// refusal appears only once in the log.
TEST_F(EngineTest, RefusedCallsInALoopAreReportedOnce) {
  start({{"main.iet", "*top\n[call label=top]\n[jump label=top]\n"}});
  engine_->setMaxTagsPerUpdate(70'000);
  engine_->update(now_);
  EXPECT_EQ(engine_->callStack().size(), CVelmora::kMaxCallDepth);
  const std::string refusal = "呼び出しが深すぎる";
  const std::size_t first = log_.find(refusal);
  ASSERT_NE(first, std::string::npos) << log_;
  EXPECT_EQ(log_.find(refusal, first + 1), std::string::npos);
}

// std::bad_alloc and std::length_error are both reported as running out of memory, and the next
// tag still runs.
TEST_F(EngineTest, TagsRunningOutOfMemoryAreReportedAndTheGameGoesOn) {
  start({{"main.iet", "[alloc]\n[tag data=length,size,9]\n[var name=f.next data=1]\n"}});
  engine_->registerTag("alloc", [](const CScriptBlock&, bool) { throw std::bad_alloc(); });
  engine_->registerTag("length",
                       [](const CScriptBlock&, bool) { throw std::length_error("string"); });
  runFrames();
  EXPECT_EQ(var("f.next"), "1");
  EXPECT_EQ(log_,
            "main.iet(1): [alloc] メモリが足りないため、タグの実行を中断しました。\n"
            "main.iet(2): [length size=\"9\"] メモリが足りないため、タグの実行を中断しました。\n");
}

// init(true) keeps skipUnread, sets skipAllowed back to true, turns command skip and auto mode
// off, and leaves no pending Backlog request.
TEST_F(EngineTest, ResetKeepsSkipUnreadAndEndsTheModes) {
  start({{"main.iet", "[stop]\n"}});
  TModeState& modes = engine_->modes();
  modes.skipUnread = true;
  modes.skipAllowed = false;
  engine_->setCommandSkip(true, true);
  engine_->setAutoMode(true, true);
  modes.request(CVelmora::Request::Backlog);
  ASSERT_FALSE(engine_->init(true));
  EXPECT_TRUE(modes.skipUnread);
  EXPECT_TRUE(modes.skipAllowed);
  EXPECT_FALSE(modes.commandSkip);
  EXPECT_FALSE(modes.autoMode);
  EXPECT_FALSE(modes.take(CVelmora::Request::Backlog));
}

// exec command=hide puts the engine in a condition wait for the rest of the update and leaves a
// Hide request; once the request is taken, the next update goes on to f.b.
TEST_F(EngineTest, ExecPausesForTheRestOfTheFrame) {
  start({{"main.iet", "[var name=f.a data=1]\n[exec command=hide]\n[var name=f.b data=1]\n"}});
  engine_->update(now_);
  EXPECT_EQ(engine_->state(), CVelmora::kConditionWait);
  EXPECT_FALSE(hasVar("f.b"));
  EXPECT_TRUE(engine_->takeRequest(CVelmora::Request::Hide));
  engine_->update(now_ + 17);
  EXPECT_EQ(var("f.b"), "1");
}

// skip without mode toggles command skip, and mode=0 turns it off; automode without mode turns
// auto mode on. None of these changes the stopped state, and statusbar runs without a log line.
TEST_F(EngineTest, ExecSkipTogglesAndAutomodeSetsWithoutPausing) {
  start({{"main.iet", "[stop]\n"}});
  runFrames(1);
  const auto exec = [this](CScriptBlock::Params params) {
    engine_->execute(CScriptBlock("exec", std::move(params), 0), false);
  };
  exec({{"command", "skip"}});
  EXPECT_TRUE(engine_->commandSkip());
  EXPECT_EQ(var("s.status.commandskip"), "1");
  exec({{"command", "skip"}});
  EXPECT_FALSE(engine_->commandSkip());
  exec({{"command", "skip"}, {"mode", "0"}});
  EXPECT_FALSE(engine_->commandSkip());
  exec({{"command", "automode"}});
  EXPECT_TRUE(engine_->autoMode());
  exec({{"command", "automode"}, {"mode", "0"}});
  EXPECT_FALSE(engine_->autoMode());
  EXPECT_EQ(engine_->state(), CVelmora::kStopped);
  engine_->execute(CScriptBlock("statusbar", {{"text", "x"}}, 1), false);
  EXPECT_EQ(log_, "");
}

// f.on reads 0, so command skip was already off when the unread var tag ran.
TEST_F(EngineTest, UnreadTagsEndCommandSkip) {
  start({{"main.iet", "[exec command=skip]\n[var name=f.on data=$s.status.commandskip]\n"}});
  runFrames();
  EXPECT_EQ(var("f.on"), "0");
}

TEST_F(EngineTest, ResetKeepsGlobalsAndDropsGameAndMacroState) {
  start({{"main.iet",
          "[if estimate=$g.done]\n[var name=f.after data=$f.x]\n[exit]\n[/if]\n"
          "[var name=g.x data=1]\n[var name=f.x data=1]\n[var name=t.x data=1]\n"
          "[var name=g.done data=1]\n[m p=1]\n"},
         {"macro.iet", "*m\n[reset]\n"}});
  runFrames();
  EXPECT_EQ(var("g.x"), "1");
  EXPECT_FALSE(hasVar("t.x"));
  EXPECT_EQ(var("f.after"), "0");  // f.x was removed; the boot ran again from the top
  EXPECT_TRUE(engine_->callStack().empty());
  EXPECT_EQ(engine_->variables().frameCount(), 0u);
}

}  // namespace
}  // namespace velmora::test
