// The Lua host alone: chunks, calls by dotted name, the filters, the typed argument helper
// and the log position prefix.
#include "lua/lua_host.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "file/encoding.h"
#include "file/process_state.h"
#include "lua/lua_call.h"
#include "lua/lua_fixture.h"
#include "script/script_block.h"

namespace velmora::test {
namespace {

// The fixture installs a log sink that appends "level line" to log_. The second callback answers
// true for any level.
class LuaHostTest : public ::testing::Test {
 protected:
  LuaHostTest() {
    host_.setLogSink(
        [this](int level, const std::string& line) {
          log_ += std::to_string(level) + " " + line + "\n";
        },
        [](int) { return true; });
  }
  void run(const std::string& code) { ASSERT_EQ(host_.runChunk(code), "") << code; }
  std::string global(const char* name) { return luaGlobalText(host_.state(), name); }
  // Replaces a filter by the value of a Lua expression.
  void setFilter(void (CLua::*setter)(lua_State*, int), const std::string& expression) {
    // The expression is evaluated through a Lua global, so setFilter can take any Lua value,
    // including nil.
    run("filter_value = " + expression);
    lua_State* state = host_.state();
    lua_getglobal(state, "filter_value");
    (host_.*setter)(state, -1);
    lua_pop(state, 1);
  }

  // The host uses the UTF-8 charset, so its messages compare directly with the UTF-8 literals in
  // these tests.
  CLua host_{kCharsetUtf8};
  std::string log_;
};

TEST_F(LuaHostTest, ChunksRunAndReportErrorsNamedByTheirCode) {
  EXPECT_EQ(host_.runChunk("x = 1 + 1"), "");
  EXPECT_EQ(global("x"), "2");
  // A failed chunk returns Lua's message, and the chunk is named by its own code; an empty string
  // means success.
  EXPECT_EQ(host_.runChunk("x = "), "[string \"x = \"]:1: unexpected symbol near '<eof>'");
  EXPECT_EQ(host_.runChunk("error('stop')"), "[string \"error('stop')\"]:1: stop");
}

TEST_F(LuaHostTest, CallFunctionWalksDottedNamesAndPassesHostAndParameters) {
  // getmetatable(h) yielding the string "CLua" shows that the host itself is passed as the first
  // argument.
  run("menu = {open = function(h, p) got = getmetatable(h) .. ':' .. p['function'] .. p.x end}\n"
      "function bare(h, ...) count = select('#', ...) end");
  // The 'function' entry is here only because the test passes it; callFunction adds nothing to the
  // parameter table itself.
  EXPECT_FALSE(host_.callFunction("menu.open", {{"function", "menu.open"}, {"x", "1"}}));
  EXPECT_EQ(global("got"), "CLua:menu.open1");
  // Without parameters only the host is passed.
  EXPECT_FALSE(host_.callFunction("bare", {}));
  // A count of 0 shows that an empty parameter list sends only the host, with no extra arguments.
  EXPECT_EQ(global("count"), "0");
}

TEST_F(LuaHostTest, CallFunctionFailures) {
  run("menu = {open = function() end, broken = function() error('bad menu') end}");
  // Each name fails the same way: a missing global, a missing field, indexing through a function,
  // a table instead of a function, an empty name and an empty segment.
  for (const char* name : {"nope", "menu.shut", "menu.open.more", "menu", "", "menu..open"}) {
    // The text is cleared first, so each message shown comes from this call alone.
    host_.setText("");
    EXPECT_TRUE(host_.callFunction(name, {})) << name;
    EXPECT_EQ(host_.text(), "指定されたfunctionが見つかりません") << name;
  }
  EXPECT_TRUE(host_.callFunction("menu.broken", {}));
  EXPECT_EQ(host_.text(),
            "[string \"menu = {open = function() end, broken = fun...\"]:1: bad menu");
  // The stack is left as it was found.
  EXPECT_EQ(lua_gettop(host_.state()), 0);
}

TEST(LuaHostCharset, MessagesFollowTheEngineCharset) {
  // With Shift_JIS as the host charset, the not-found message is converted to it.
  CLua host(kCharsetSjis);
  EXPECT_TRUE(host.callFunction("nope", {}));
  EXPECT_EQ(host.text(), utf8ToSjis("指定されたfunctionが見つかりません"));
}

TEST_F(LuaHostTest, TagFilterConsumesOnlyWithANonZeroNumber) {
  CScriptBlock tag("var", {{"name", "f.x"}}, 1);
  bool consumed = true;
  // Without a filter, filterTag reports no failure and sets consumed to false.
  EXPECT_FALSE(host_.filterTag(tag, consumed));
  EXPECT_FALSE(consumed);
  setFilter(&CLua::setTagFilter,
            "{var = function(h, p) seen = p.name; return tonumber(p.answer) or p.answer end,"
            " boom = function() error('filter broke') end}");
  const std::vector<std::pair<std::string, bool>> answers = {
      {"1", true}, {"0", false}, {"-2", true}, {"nil", false}};
  for (const auto& [answer, expected] : answers) {
    tag.params["answer"] = answer;
    EXPECT_FALSE(host_.filterTag(tag, consumed)) << answer;
    EXPECT_EQ(consumed, expected) << answer;
  }
  EXPECT_EQ(global("seen"), "f.x");
  // A tag without an entry passes untouched.
  EXPECT_FALSE(host_.filterTag(CScriptBlock("jump", {}, 1), consumed));
  EXPECT_FALSE(consumed);
  // A raising filter makes filterTag return true and leaves consumed false, with the message kept
  // in the host text.
  EXPECT_TRUE(host_.filterTag(CScriptBlock("boom", {}, 1), consumed));
  EXPECT_FALSE(consumed);
  EXPECT_NE(host_.text().find("filter broke"), std::string::npos) << host_.text();
}

TEST_F(LuaHostTest, EventAndLogFilters) {
  int answer = -1;
  // With no event filter the answer is reset to 0, overwriting the -1 set just above.
  EXPECT_FALSE(host_.filterEvent("click", {}, answer));
  EXPECT_EQ(answer, 0);
  setFilter(&CLua::setEventFilter, "function(h, name, p) return tonumber(p.answer) end");
  for (int expected : {0, 1, 2}) {
    EXPECT_FALSE(host_.filterEvent("click", {{"answer", std::to_string(expected)}}, answer));
    EXPECT_EQ(answer, expected);
  }
  setFilter(&CLua::setEventFilter, "function() error('event broke') end");
  // A raising event filter returns true and still sets the answer to 0.
  EXPECT_TRUE(host_.filterEvent("click", {}, answer));
  EXPECT_EQ(answer, 0);

  setFilter(&CLua::setLogFilter,
            "function(h, line) if line:find('secret') then return 1 end return 0 end");
  bool consumed = false;
  EXPECT_FALSE(host_.filterLog("a secret line", consumed));
  EXPECT_TRUE(consumed);
  EXPECT_FALSE(host_.filterLog("a plain line", consumed));
  EXPECT_FALSE(consumed);
  // nil clears a filter.
  setFilter(&CLua::setLogFilter, "nil");
  EXPECT_FALSE(host_.hasLogFilter());
}

// A method of the typed helper's kind: a string back, or its message.
int echo(CLuaCall& call) {
  // call.string gives no value for anything but a string, including numbers. bad() then logs the
  // method's message and gives Lua nil.
  const std::optional<std::string> text = call.string(1);
  if (!text) return call.bad();
  return call.push(*text);
}
// The thrown exception does not escape into Lua; its what() text is logged as shown below and the
// Lua function keeps running.
int thrower(CLuaCall&) { throw std::runtime_error("engine failure"); }

TEST_F(LuaHostTest, MethodsCheckTypesAndLogWithTheLuaPosition) {
  // The third argument is the message bad() logs; thrower has none because it never calls bad().
  host_.addMethod("echo", echo, "echoの引数が不正です", nullptr);
  host_.addMethod("thrower", thrower, nullptr, nullptr);
  run("function f(h) a = h:echo('x'); b = h:echo(5); c = h:echo(); h:thrower(); after = 1 end");
  EXPECT_FALSE(host_.callFunction("f", {}));
  EXPECT_EQ(global("a"), "x");
  // Numbers are not strings to the methods; the wrong argument gives nil.
  EXPECT_EQ(global("b"), "nil");
  EXPECT_EQ(global("c"), "nil");
  EXPECT_EQ(global("after"), "1");
  // Every failure is logged at level 1. Code run through a chunk carries no position, so each line
  // starts with "Lua: ".
  EXPECT_EQ(log_,
            "1 Lua: echoの引数が不正です\n1 Lua: echoの引数が不正です\n1 Lua: engine failure\n");

  // Code loaded from a file carries its name and line.
  log_.clear();
  EXPECT_EQ(host_.runBuffer("local h = ...\n\nCLua.echo(h, {})", "@scripts/lib.lua"), "");
  EXPECT_EQ(log_, "1 scripts/lib.lua(3): echoの引数が不正です\n");
}

TEST_F(LuaHostTest, SocketModuleIsOpenForScripts) {
  // The socket library is loaded as the global table socket, with gettime and tcp as functions.
  run("kind = type(socket) .. ':' .. type(socket.gettime) .. ':' .. type(socket.tcp)");
  EXPECT_EQ(global("kind"), "table:function:function");
}

}  // namespace
}  // namespace velmora::test
