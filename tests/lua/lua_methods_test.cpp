// The host object's methods over the engine: wrong arguments with their messages, and what
// each method does with good ones.
#include <string>
#include <vector>

#include "file/encoding.h"
#include "lua/lua_fixture.h"
#include "pack/pack_registry.h"

namespace velmora::test {
namespace {

// Pairs a call expression written after "e:" with the message it must log.
struct BadCall {
  const char* call;
  const char* message;
};

// Each bad call must log exactly one "Lua: " line with its message and return nil, without raising
// a Lua error.
TEST_F(LuaTest, WrongArgumentsLogTheMethodsMessageAndGiveNil) {
  const std::vector<BadCall> cases = {
      {"include(5)", "includeの引数が不正です"},
      {"include('none.lua')", "includeで対象のファイルが見つかりません"},
      {"debug(5)", "debugの引数が不正です"},
      {"debug({level = 'x', data = 'd'})", "debugの引数が不正です"},
      {"debug({data = 'd', colour = 1})", "debugの引数が不正です"},
      {"setHttpResponse(1)", "setHttpResponseの引数が不正です"},
      {"convertEncoding('x')", "convertEncodingの引数が不正です"},
      {"convertEncoding({source = 'x'})", "convertEncodingの引数が不正です"},
      {"convertEncoding({to = 'latin1', source = 'x'})", "convertEncodingの引数が不正です"},
      {"file(1)", "fileの引数が不正です"},
      {"file('none.txt')", "指定されたファイルが見つかりません"},
      {"isFileExists({})", "isFileExistsの引数が不正です"},
      {"setMagicPath({'name'})", "setMagicPathの引数が不正です"},
      {"setMagicPath('name')", "setMagicPathの引数が不正です"},
      {"tag(5)", "tagの引数が不正です"},
      {"tag({file = 'a.iet'})", "tagの引数が不正です"},
      {"enqueueTag({[1] = 3})", "tagの引数が不正です"},
      {"var(5)", "varの引数が不正です"},
      {"setTagFilter(function() end)", "setTagFilterの引数が不正です"},
      {"setEventFilter({})", "setEventFilterの引数が不正です"},
      {"setLogFilter('f')", "setLogFilterの引数が不正です"},
      {"setScriptStatus('1')", "setScriptStatusの引数が不正です"},
      {"setScriptStack(5)", "setScriptStackの引数が不正です"},
      {"setScriptStack({file = 1})", "setScriptStackの引数が不正です"},
      {"getScriptBlock(5)", "getScriptBlockの引数が不正です"},
      {"getScriptBlock({file = 'main.iet', index = 99})",
       "getScriptBlockの引数が不正です。指定されたブロックは見つかりません"},
      {"getScriptBlock({file = 'none.iet', index = 0})",
       "getScriptBlockの引数が不正です。指定されたブロックは見つかりません"},
      // Not a number, and beyond every index, are no position either.
      {"getScriptBlock({file = 'main.iet', index = 0/0})",
       "getScriptBlockの引数が不正です。指定されたブロックは見つかりません"},
      {"getScriptBlock({file = 'main.iet', index = 2^64})",
       "getScriptBlockの引数が不正です。指定されたブロックは見つかりません"},
      {"restoreFontCache(1)", "loadFontCacheの引数が不正です"},
      {"setEventHandler('f')", "setEventHandlerの引数が不正です"},
      {"bindSurface(1)", "bindSurfaceの引数が不正です"},
      {"bindSurfaceAsync(1)", "bindSurfaceAsyncの引数が不正です"},
      {"unbindSurface(1)", "unbindSurfaceの引数が不正です"},
      {"loadPngComments(1)", "loadPngCommentsの引数が不正です"},
      {"loadPngComments('none.png')", "loadPngCommentsで対象のファイルが見つかりません"},
      {"loadPngComments('main.iet')",
       "loadPngCommentsで対象のファイルからコメントを読み込めません"},
      {"isPush('13')", "isPushの引数が不正です"},
      {"isDown()", "isDownの引数が不正です"},
      {"isDownEdge(true)", "isDownEdgeの引数が不正です"},
      {"isUpEdge({})", "isUpEdgeの引数が不正です"},
      {"isDecide('1')", "isDecideの引数が不正です"},
      {"overrideKey(13)", "overrideKeyの引数が不正です"},
      {"overrideKey({key = 320, status = 2})", "overrideKeyの引数が不正です"},
      {"overrideKey({key = -2})", "overrideKeyの引数が不正です"},
      {"callShellExecute('x')", "callShellExecuteの引数が不正です"},
      {"writeClipboard(1)", "writeClipboardの引数が不正です"},
  };
  // Debug mode is left at its default here; with it off, none of these messages would be logged at
  // all.
  start({{"main.iet", "[stop]\n"}});
  for (const BadCall& bad : cases) {
    // The log is cleared per case, so each comparison sees only that call's output.
    log_.clear();
    // callBody must still succeed: a wrong argument gives nil rather than a Lua error, so the rest
    // of the body runs and sets rtype.
    EXPECT_FALSE(callBody(std::string("r = e:") + bad.call + "; rtype = type(r)")) << bad.call;
    EXPECT_EQ(log_, std::string("Lua: ") + bad.message + "\n") << bad.call;
    EXPECT_EQ(global("rtype"), "nil") << bad.call;
  }
}

TEST_F(LuaTest, WrongArgumentMessagesFollowTheEngineCharset) {
  // The third argument selects Shift_JIS as the engine charset. The body's result is ignored
  // because only the log is checked.
  start({{"main.iet", "[stop]\n"}}, 1, kCharsetSjis);
  callBody("e:var(5)");
  // The log reader gets UTF-8 back from the Shift_JIS line.
  EXPECT_EQ(log_, "Lua: varの引数が不正です\n");
}

TEST_F(LuaTest, VariablesFilesAndEncodings) {
  start({{"main.iet", "[var name=f.a data=12]\n[stop]\n"}, {"data.txt", "bytes"}});
  // One frame runs the var tag, so f.a exists before Lua reads it.
  runFrames(1);
  EXPECT_FALSE(
      callBody("a = e:var('f.a'); missing = e:var('f.none'); content = e:file('data.txt');"
               "yes = e:isFileExists('data.txt'); no = e:isFileExists('none.txt');"
               "sjis = e:convertEncoding({from = 'utf8', to = 'sjis', source = 'あ'});"
               "n = type(e:now()) .. type(e:random())"));
  EXPECT_EQ(global("a"), "12");
  // A variable that does not exist reads as the empty text and is not created.
  EXPECT_EQ(global("missing"), "");
  EXPECT_FALSE(hasVar("f.none"));
  EXPECT_EQ(global("content"), "bytes");
  EXPECT_EQ(global("yes"), "true");
  EXPECT_EQ(global("no"), "false");
  // convertEncoding returns the converted bytes as a Lua string, compared here byte for byte.
  EXPECT_EQ(global("sjis"), "\x82\xa0");
  EXPECT_EQ(global("n"), "numbernumber");
  // An empty log shows that none of these calls, including the missing variable, counts as a wrong
  // argument.
  EXPECT_EQ(log_, "");
}

TEST_F(LuaTest, MagicPathsAreSetAndRemoved) {
  start({{"main.iet", "[stop]\n"}});
  EXPECT_FALSE(callBody("e:setMagicPath({'luatest', 'assets'})"));
  EXPECT_EQ(packRegistry().magicPaths.at("luatest"), "assets");
  // An empty path removes the magic path entry instead of storing an empty one.
  EXPECT_FALSE(callBody("e:setMagicPath({'luatest', ''})"));
  EXPECT_EQ(packRegistry().magicPaths.count("luatest"), 0u);
}

TEST_F(LuaTest, DebugLogsAtItsLevelWithOrWithoutPosition) {
  // Debug level 2: a debug table with level 3 is dropped, while level 2 and a plain string are
  // written.
  start({{"main.iet", "[stop]\n"}}, 2);
  EXPECT_FALSE(callBody(
      "e:debug('plain'); e:debug({data = 'raw', raw = true}); e:debug({level = 2, data = 'two'});"
      "e:debug({level = 3, data = 'hidden'}); e:dumpMemoryStatus()"));
  // raw = true drops the "Lua: " prefix. dumpMemoryStatus only logs that it is not supported here.
  EXPECT_EQ(log_, "Lua: plain\nraw\nLua: two\nLua: dumpMemoryStatusはVitaのみをサポートします\n");
  EXPECT_FALSE(callBody("e:setHttpResponse('response')"));
  // setHttpResponse stores its string as the host text.
  EXPECT_EQ(lua().text(), "response");
}

TEST_F(LuaTest, DebugWritesNothingWhileDebugModeIsOff) {
  start({{"main.iet", "[stop]\n"}}, 0);
  // With debug mode off, neither debug output nor the wrong-argument message from var(5) is
  // written.
  EXPECT_FALSE(callBody("e:debug('plain'); e:var(5)"));
  EXPECT_EQ(log_, "");
}

TEST_F(LuaTest, IncludeRunsGameFiles) {
  start({{"main.iet", "[stop]\n"},
         {"lib.lua", "function fromLib() return 7 end\nloaded = 1"},
         {"broken.lua", "x = = 1"}});
  // include runs the file in the same state, so fromLib can be called right after it in the same
  // chunk.
  EXPECT_FALSE(callBody("e:include('lib.lua'); seven = fromLib()"));
  EXPECT_EQ(global("seven"), "7");
  EXPECT_FALSE(callBody("e:include('broken.lua')"));
  // A broken file is reported with its path in the [string "..."] form, and include's caller still
  // does not fail.
  EXPECT_EQ(log_, "Lua: [string \"broken.lua\"]:1: unexpected symbol near '='\n");
}

TEST_F(LuaTest, ScriptStatusAndWaitReasons) {
  start({{"main.iet", "[stop]\n"}});
  runFrames(1);
  // One frame reaches [stop], so the status read below is the stopped state.
  ASSERT_EQ(engine_->state(), CVelmora::kStopped);
  // The stopped state reads as 3. Setting 4 moves the engine to condition wait and remembers
  // stopped as the state before it.
  EXPECT_FALSE(callBody("before = e:getScriptStatus(); e:setScriptStatus(4)"));
  EXPECT_EQ(global("before"), "3");
  EXPECT_EQ(engine_->state(), CVelmora::kConditionWait);
  EXPECT_EQ(engine_->caret().prevState, CVelmora::kStopped);

  CVelmora::CCaret& caret = engine_->caret();
  caret.waitTime = true;
  caret.waitUntil = 5000;
  caret.waitSound = true;
  caret.waitSoundName = "bgm";
  caret.waitTextTween = true;
  // Only the flagged reasons appear: time gives waitUntil, sound the name and textTween true.
  // Unflagged reasons are nil.
  EXPECT_FALSE(callBody(
      "local w = e:getScriptWaitReason(); reasons = tostring(w.time) .. ',' .. tostring(w.sound)"
      " .. ',' .. tostring(w.textTween) .. ',' .. tostring(w.textClearTween) .. ',' .."
      " tostring(w.video)"));
  EXPECT_EQ(global("reasons"), "5000,bgm,true,nil,nil");
}

TEST_F(LuaTest, ScriptStackBlocksAndPositions) {
  start({{"main.iet", "[call file=sub.iet]\n[var name=f.back data=1]\n"},
         {"sub.iet", "[var name=f.in data=1]\n[stop]\n"}});
  runFrames(1);
  // The queued tag belongs to the top frame and shows up as that frame's reservedCommands.
  engine_->enqueue(CScriptBlock("var", {{"name", "f.queued"}}, 0));
  EXPECT_FALSE(
      callBody("local s = e:getScriptStack(); count = #s;"
               "bottom = s[1].file .. ':' .. s[1].index; top = s[2].file .. ':' .. s[2].index;"
               "queued = s[2].reservedCommands[1].command .. ':' .."
               " s[2].reservedCommands[1].parameter.name;"
               "local b = e:getScriptBlock({file = 'main.iet', index = 1});"
               "block = b.command .. ':' .. b.line .. ':' .. b.parameter.name"));
  // The [call] pushed a frame: the bottom one resumes main.iet at index 1, and the top one is at
  // index 2 of sub.iet, past its [stop].
  EXPECT_EQ(global("count"), "2");
  EXPECT_EQ(global("bottom"), "main.iet:1");
  EXPECT_EQ(global("top"), "sub.iet:2");
  EXPECT_EQ(global("queued"), "var:f.queued");
  EXPECT_EQ(global("block"), "var:2:f.back");

  // Without a file, setScriptStack keeps the current file and moves to the index given.
  EXPECT_FALSE(callBody("e:setScriptStack({index = 0})"));
  EXPECT_EQ(engine_->caret().file, "sub.iet");
  EXPECT_EQ(engine_->caret().index, 0);
  // Without an index, the caret goes to index 0 of the named file.
  EXPECT_FALSE(callBody("e:setScriptStack({file = 'main.iet'})"));
  EXPECT_EQ(engine_->caret().file, "main.iet");
  EXPECT_EQ(engine_->caret().index, 0);
}

TEST_F(LuaTest, SetEventHandlerNamesHooks) {
  start({{"main.iet", "[stop]\n"}});
  // onClickWait is the click-wait-in hook; unknown keys and values of other types are
  // left alone.
  EXPECT_FALSE(callBody(
      "e:setEventHandler({onClickWait = 'cw', onSave = 's', onLoad = 'l', onEnterFrame = 'ef',"
      " onDebugSkipOut = 'd', onOther = 'x', onClickWaitOut = 5})"));
  const TLuaHookNames& hooks = lua().hookNames();
  EXPECT_EQ(hooks.clickWaitIn, "cw");
  EXPECT_EQ(hooks.clickWaitOut, "");
  EXPECT_EQ(hooks.save, "s");
  EXPECT_EQ(hooks.load, "l");
  EXPECT_EQ(hooks.enterFrame, "ef");
  EXPECT_EQ(hooks.debugSkipOut, "d");
}

TEST_F(LuaTest, KeyQueriesAndOverrides) {
  start({{"main.iet", "[stop]\n"}});
  EXPECT_FALSE(callBody("before = e:isPush(13)"));
  EXPECT_EQ(global("before"), "false");
  // status 2 answers isPush only; other fields and fields of other types are ignored.
  EXPECT_FALSE(callBody(
      "e:overrideKey({key = 13, status = 2, other = 1});"
      "after = tostring(e:isPush(13)) .. tostring(e:isDown(13)) .. tostring(e:isPush(14));"
      "e:overrideKey({key = 'x', status = 8});"
      "all = tostring(e:isDownEdge(0)) .. tostring(e:isDownEdge(319)) .. tostring(e:isPush(13));"
      "local p = e:getMousePoint(); point = type(p.x) .. type(p.y)"));
  EXPECT_EQ(global("after"), "truefalsefalse");
  EXPECT_EQ(global("all"), "truetruefalse");
  EXPECT_EQ(global("point"), "numbernumber");
  // An empty log shows the ignored field and the string key were not treated as wrong arguments.
  EXPECT_EQ(log_, "");
  // Overrides last until the next input update.
  runFrames(1);
  EXPECT_FALSE(callBody("later = e:isDownEdge(0)"));
  EXPECT_EQ(global("later"), "false");
}

TEST_F(LuaTest, MethodsAreRegisteredOnTheHostClass) {
  start({{"main.iet", "[stop]\n"}});
  // Each method is a field of the global CLua table, which is why code can call them through the
  // class as well as on the host object.
  EXPECT_EQ(
      lua().runChunk("kinds = type(CLua.var) .. type(CLua.tag) .. type(CLua.callShellExecute)"),
      "");
  EXPECT_EQ(global("kinds"), "functionfunctionfunction");
}

}  // namespace
}  // namespace velmora::test
