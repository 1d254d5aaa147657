// Lua in the running engine: blocks at load time, calllua, the filters, the hooks and tags
// built from Lua.
#include <cstdlib>
#include <string>

#include "lua/lua_fixture.h"
#include "support/temp_folder.h"

namespace velmora::test {
namespace {

// The second Lua block has a syntax error and sub.iet is only reached through a [call] placed
// after [stop], so the test can check three things before any frame runs: load-time blocks ran,
// the broken block did not stop the boot, and sub.iet's block never ran.
TEST_F(LuaTest, LuaBlocksRunWhenTheirFileLoads) {
  start(
      {{"main.iet",
        "[var name=f.a data=1]\n[lua]\nfunction fromMain(e) e:tag({'var', name = 'f.b', data = 2})"
        " end\n[/lua]\n[lua]x = = 1[/lua]\n[stop]\n[call file=sub.iet]\n"},
       {"sub.iet", "[lua]subLoaded = true[/lua]\n"}});
  ASSERT_FALSE(bootFailed_);
  // Defined before the first frame; the broken block is logged at its line and nothing
  // stops.
  EXPECT_EQ(global("subLoaded"), "nil");
  // fromMain is defined by a block and called before runFrames, which shows blocks run while the
  // file loads; its e:tag runs the var tag at once, so f.b is already 2 with no frame.
  EXPECT_FALSE(lua().callFunction("fromMain", {}));
  EXPECT_EQ(var("f.b"), "2");
  EXPECT_EQ(log_, "main.iet(5): [Lua] [string \"x = = 1\"]:1: unexpected symbol near '='\n");
  // A single frame runs main.iet from the top: the var tag sets f.a, and [stop] leaves the engine
  // stopped before the [call] is reached.
  runFrames(1);
  EXPECT_EQ(var("f.a"), "1");
  EXPECT_EQ(engine_->state(), CVelmora::kStopped);
}

// calllua resolves menu.open through the table, and the parameter table it passes keeps the
// 'function' key beside page, so the hook sees "menu.open,3".
TEST_F(LuaTest, CallLuaCallsDottedNamesWithTheTagsParameters) {
  start({{"main.iet",
          "[lua]menu = {open = function(e, p) opened = p['function'] .. ',' .. p.page end}\n"
          "function broken() error('no luck') end[/lua]\n"
          "[calllua function=menu.open page=3]\n[calllua function=nope]\n"
          "[calllua function=broken]\n[var name=f.after data=1]\n"}});
  runFrames();
  EXPECT_EQ(global("opened"), "menu.open,3");
  // f.after being set shows that a missing function and a failing one are each logged on their own
  // line, and the scenario goes on.
  EXPECT_EQ(var("f.after"), "1");
  EXPECT_EQ(log_,
            "main.iet(4): [calllua function=\"nope\"] 指定されたfunctionが見つかりません\n"
            "main.iet(5): [calllua function=\"broken\"] [string \"menu = {open = function(e, p) "
            "opened = p['f...\"]:2: no luck\n");
}

// The tag filter is a table keyed by tag name. Its function returns 1 to consume the tag, 0 to let
// it run, and raises an error for f.broken.
TEST_F(LuaTest, TagFilterConsumesPassesAndSurvivesErrors) {
  start({{"main.iet",
          "[lua]function init(e) e:setTagFilter({var = function(e, p)\n"
          "  if p.name == 'f.eaten' then return 1 end\n"
          "  if p.name == 'f.broken' then error('filter broke') end\n"
          "  return 0 end}) end\n"
          "function fromLua(e) e:tag({'var', name = 'f.eaten', data = 2}) end[/lua]\n"
          "[calllua function=init]\n[calllua function=fromLua]\n[var name=f.eaten data=1]\n"
          "[var name=f.kept data=1]\n[var name=f.broken data=1]\n"}});
  runFrames();
  // Tags built by Lua (negative lines) never reach the filter; the scenario's is eaten.
  EXPECT_EQ(var("f.eaten"), "2");
  EXPECT_EQ(var("f.kept"), "1");
  // A failing filter is logged and the tag still runs.
  EXPECT_EQ(var("f.broken"), "1");
  EXPECT_NE(log_.find("[Lua] TagFilter var: "), std::string::npos) << log_;
  EXPECT_NE(log_.find(":3: filter broke\n"), std::string::npos) << log_;
  // Replayed tags never reach the filter either.
  engine_->execute(CScriptBlock("var", {{"name", "f.eaten"}, {"data", "3"}}, 1), true);
  EXPECT_EQ(var("f.eaten"), "3");
  // With false the tag goes through the filter, which consumes f.eaten, so the value stays 3.
  engine_->execute(CScriptBlock("var", {{"name", "f.eaten"}, {"data", "4"}}, 1), false);
  EXPECT_EQ(var("f.eaten"), "3");
}

// None of the three labels exists, so each [jump] logs a failure line. The log filter returns 1 to
// drop a line, 0 to keep it, and raises an error for the line naming "explode".
TEST_F(LuaTest, LogFilterConsumesLinesAndItsErrorsAreLogged) {
  start({{"main.iet",
          "[lua]function init(e) e:setLogFilter(function(e, line)\n"
          "  if line:find('hidden') then return 1 end\n"
          "  if line:find('explode') then error('log broke') end\n"
          "  return 0 end) end[/lua]\n"
          "[calllua function=init]\n[jump label=hidden]\n[jump label=shown]\n"
          "[jump label=explode]\n"}});
  runFrames();
  EXPECT_EQ(log_.find("hidden"), std::string::npos) << log_;
  EXPECT_NE(log_.find("main.iet(7): [jump label=\"shown\"]"), std::string::npos) << log_;
  // The failing line is still written, after the filter's own report.
  const std::size_t report = log_.find("[Lua] LogFilter: ");
  const std::size_t line = log_.find("main.iet(8): [jump label=\"explode\"]");
  EXPECT_NE(report, std::string::npos) << log_;
  EXPECT_NE(line, std::string::npos) << log_;
  EXPECT_LT(report, line);
}

TEST_F(LuaTest, EventFilterAnswersForHandlerRecords) {
  start({{"main.iet", "[stop]\n"}});
  std::string error;
  const CScriptBlock record("click", {{"answer", "2"}}, 1);
  // With no event filter installed, filterEvent answers 0 and leaves the error text empty.
  EXPECT_EQ(engine_->hooks().filterEvent(record, error), 0);
  // callBody returns true on failure, so ASSERT_FALSE requires the filter to install without
  // error.
  ASSERT_FALSE(
      callBody("e:setEventFilter(function(e, name, p)\n"
               "  if p.answer == 'x' then error('event broke') end\n"
               "  seen = name; return tonumber(p.answer) end)"));
  // The filter's number is returned unchanged for 0, 1 and 2, and a successful call leaves the
  // error text empty.
  for (const char* answer : {"0", "1", "2"}) {
    const CScriptBlock asked("click", {{"answer", answer}}, 1);
    EXPECT_EQ(engine_->hooks().filterEvent(asked, error), std::atoi(answer));
    EXPECT_EQ(error, "");
  }
  // The filter receives the record's name, "click", as its second argument.
  EXPECT_EQ(global("seen"), "click");
  // When the filter raises, filterEvent falls back to 0 and puts the Lua message into the error
  // out-parameter.
  EXPECT_EQ(engine_->hooks().filterEvent(CScriptBlock("click", {{"answer", "x"}}, 1), error), 0);
  EXPECT_NE(error.find("event broke"), std::string::npos) << error;
}

TEST_F(LuaTest, EventFilterDecidesWhetherAHandlerRuns) {
  // The *there label follows the first [stop], so a handler whose record carries label=there moves
  // the caret off block 0 only if it actually jumps.
  start({{"main.iet", "[stop]\n*there\n[stop]\n"}});
  ASSERT_FALSE(
      callBody("e:setEventFilter(function(e, name, p)\n"
               "  if p.answer == 'x' then error('event broke') end\n"
               "  return tonumber(p.answer) end)"));
  // answer: 0 passes to the handler, 1 counts as run without running it, 2 drops it; a
  // failing filter is reported and the handler still runs.
  const struct {
    const char* answer;
    bool notRun;
    bool jumped;
  } cases[] = {{"0", false, true}, {"1", false, false}, {"2", true, false}, {"x", false, true}};
  for (const auto& c : cases) {
    // Each case first puts the caret back at index 0 of main.iet, so the next check sees only this
    // case's jump.
    ASSERT_FALSE(engine_->jumpTo("main.iet", ""));
    const CScriptBlock record("click", {{"answer", c.answer}, {"label", "there"}}, 1);
    // runHandler returns true only when the handler was dropped: answer 2 in the cases above.
    EXPECT_EQ(engine_->runHandler(record), c.notRun) << c.answer;
    EXPECT_EQ(engine_->caret().index != 0, c.jumped) << c.answer;
  }
  EXPECT_NE(log_.find("[Lua] EventFilter "), std::string::npos) << log_;
}

// The hook is named, not stored as a function. It runs once per frame, and the first error clears
// the name, so bad runs once across three frames.
TEST_F(LuaTest, EnterFrameHookRunsEachFrameAndIsForgottenAfterAnError) {
  start({{"main.iet", "[stop]\n"}});
  ASSERT_EQ(lua().runChunk("frames = 0\nfunction tick() frames = frames + 1 end\n"
                           "function bad() bads = (bads or 0) + 1; error('tick broke') end"),
            "");
  lua().hookNames().enterFrame = "tick";
  runFrames(3);
  EXPECT_EQ(global("frames"), "3");
  lua().hookNames().enterFrame = "bad";
  runFrames(3);
  EXPECT_EQ(global("bads"), "1");
  EXPECT_EQ(lua().hookNames().enterFrame, "");
  EXPECT_EQ(log_, "[Lua] onEnterFrame bad: [string \"frames = 0...\"]:3: tick broke\n");
}

TEST_F(LuaTest, ClickWaitHooksFollowStateChanges) {
  start({{"main.iet", "[stop]\n"}});
  ASSERT_EQ(lua().runChunk("calls = ''\nfunction into() calls = calls .. 'in,' end\n"
                           "function out() calls = calls .. 'out,' end\n"
                           "function setup(e) e:setEventHandler({onClickWait = 'into',"
                           " onClickWaitOut = 'out'}) end"),
            "");
  ASSERT_FALSE(lua().callFunction("setup", {}));
  // Entering click wait calls into and leaving it calls out, which gives "in,out,".
  engine_->setState(CVelmora::kClickWait);
  engine_->setState(CVelmora::kRunning);
  // Leaving another state for state 0 is no click-wait exit.
  engine_->setState(CVelmora::kStopped);
  engine_->setState(CVelmora::kRunning);
  EXPECT_EQ(global("calls"), "in,out,");
  // A broken hook is reported once and forgotten.
  ASSERT_EQ(lua().runChunk("function into() error('wait broke') end"), "");
  engine_->setState(CVelmora::kClickWait);
  engine_->setState(CVelmora::kRunning);
  // The first entry fails and clears the name, so the second entry calls nothing and the log holds
  // a single report.
  engine_->setState(CVelmora::kClickWait);
  EXPECT_EQ(lua().hookNames().clickWaitIn, "");
  EXPECT_EQ(log_,
            "[Lua] onClickWaitIn into: [string \"function into() error('wait broke') "
            "end\"]:1: wait broke\n");
}

// An empty table still counts as a tag filter, so hasTagFilter can show below that init(true)
// keeps filters while it clears hook names.
TEST_F(LuaTest, ResetForgetsHookNamesButKeepsGlobalsAndFilters) {
  start({{"main.iet", "[stop]\n"}});
  ASSERT_EQ(lua().runChunk("kept = 1\nfunction setup(e) e:setTagFilter({}) end"), "");
  ASSERT_FALSE(lua().callFunction("setup", {}));
  lua().hookNames().enterFrame = "tick";
  // init(true) resets the engine but leaves the Lua state alive, which is why kept is still 1
  // afterwards.
  engine_->init(true);
  EXPECT_EQ(lua().hookNames().enterFrame, "");
  EXPECT_EQ(global("kept"), "1");
  EXPECT_TRUE(lua().hasTagFilter());
}

// The third argument of start turns debug mode off. enqueueTag queues tags without running them.
TEST_F(LuaTest, TagsFromTablesTakeStringKeysAndFlooredNumbers) {
  start({{"main.iet", "[stop]\n"}}, 0);
  EXPECT_FALSE(callBody(
      "e:enqueueTag({'jump', file = 'a.iet', index = 3.7, neg = -0.5, skip = true, [2] = 'x'});"
      "e:enqueueTag('stop')"));
  const auto& pending = engine_->caret().pending;
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].name, "jump");
  const CScriptBlock::Params expected = {{"file", "a.iet"}, {"index", "3"}, {"neg", "-1"}};
  // Only string keys become parameters: skip (a boolean) and [2] are dropped. Numbers are floored,
  // so 3.7 becomes "3" and -0.5 becomes "-1".
  EXPECT_EQ(pending[0].params, expected);
  // Without debug mode every Lua tag has line -1 and no source.
  EXPECT_EQ(pending[0].line, -1);
  EXPECT_EQ(pending[1].name, "stop");
  EXPECT_TRUE(pending[1].params.empty());
  EXPECT_EQ(pending[1].line, -1);
}

// Debug mode stays on here, so each queued tag records the Lua line as a negative number.
TEST_F(LuaTest, TagsFromLuaCarryTheLuaLineAndFileInDebugMode) {
  TempFolder folder;
  const std::string script = folder.write("lib.lua",
                                          "function fromFile(e)\n\n"
                                          "  e:enqueueTag('stop')\n"
                                          "  e:tag({'jump', label = 'nowhere'})\n"
                                          "end\n");
  start({{"main.iet", "[stop]\n"}});
  ASSERT_FALSE(callBody("e:include('" + script + "')\n\ne:enqueueTag('exit')"));
  ASSERT_FALSE(lua().callFunction("fromFile", {}));
  const auto& pending = engine_->caret().pending;
  ASSERT_EQ(pending.size(), 2u);
  // A chunk has no file: the line alone.
  EXPECT_EQ(pending[0].line, -3);
  EXPECT_EQ(pending[0].sourceFile, "");
  EXPECT_EQ(pending[1].line, -3);
  EXPECT_EQ(pending[1].sourceFile, script);
  EXPECT_EQ(log_, script + "(4): [jump label=\"nowhere\"] 指定された場所は見つかりません。\n");
}

TEST_F(LuaTest, TagRunsAtOnceAndABadTableRunsNothing) {
  start({{"main.iet", "[stop]\n"}});
  // The second table has no tag name at index 1, so it is rejected and nothing runs or is queued.
  EXPECT_FALSE(callBody("e:tag({'var', name = 'f.now', data = 5}); e:tag({file = 'a.iet'})"));
  EXPECT_EQ(var("f.now"), "5");
  EXPECT_EQ(log_, "Lua: tagの引数が不正です\n");
  EXPECT_TRUE(engine_->caret().pending.empty());
}

}  // namespace
}  // namespace velmora::test
