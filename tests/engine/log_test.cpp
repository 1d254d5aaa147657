// The engine log: gating, indentation, position prefixes, charsets and the length cut.
#include <string>

#include "engine/engine_fixture.h"
#include "engine/tag_text.h"
#include "file/encoding.h"

namespace velmora::test {
namespace {

// At debug level 0 even an unknown tag writes nothing.
TEST_F(EngineTest, DebugModeOffWritesNothing) {
  start({{"main.iet", "[nosuch]\n"}}, 0);
  runFrames();
  EXPECT_EQ(log_, "");
}

TEST_F(EngineTest, TraceAtLevelThreeShowsRawAndDereferencedValues) {
  start(
      {{"main.iet", "[var name=f.a data=1]\n[call label=sub]\n*sub\n[var name=f.b data=$f.a+1]\n"}},
      3);
  runFrames();
  EXPECT_EQ(log_,
            "main.iet(1): [var data=\"1\" name=\"f.a\"]\n"
            "main.iet(2): [call label=\"sub\"]\n"
            "  main.iet(4): [var data=\"$f.a+1\"(2) name=\"f.b\"]\n"
            "main.iet(4): [var data=\"$f.a+1\"(2) name=\"f.b\"]\n");
}

// Error lines appear at levels 1 and 2 alike.
TEST_F(EngineTest, LevelsGateTheLines) {
  for (int level : {1, 2}) {
    log_.clear();
    start({{"main.iet", "[nosuch]\n"}}, level);
    runFrames();
    EXPECT_EQ(log_, "main.iet(1): [nosuch] 未知のタグ、または未定義のマクロです。\n") << level;
  }
}

TEST_F(EngineTest, PositionPrefixForGeneratedAndLuaTags) {
  start({{"main.iet", "[stop]\n"}}, 1);
  runFrames(1);
  CScriptBlock generated("nosuch", {{"k", "v"}}, 0);
  engine_->execute(generated, false);
  CScriptBlock lua("nosuch", {}, -12);
  lua.sourceFile = "script.lua";
  engine_->execute(lua, false);
  CScriptBlock luaWithoutFile("nosuch", {}, -3);
  engine_->execute(luaWithoutFile, false);
  EXPECT_EQ(log_,
            "[nosuch k=\"v\"] 未知のタグ、または未定義のマクロです。\n"
            "script.lua(12): [nosuch] 未知のタグ、または未定義のマクロです。\n"
            "[nosuch] 未知のタグ、または未定義のマクロです。\n");
}

TEST_F(EngineTest, ShiftJisGamesLogTheirMessagesReadably) {
  const std::string name = utf8ToSjis("変数");
  // The tag name is stored in Shift_JIS in the game file but logged in UTF-8.
  start({{"main.iet", "[" + name + "]\n"}}, 1, kCharsetSjis);
  runFrames();
  EXPECT_EQ(log_, "main.iet(1): [変数] 未知のタグ、または未定義のマクロです。\n");
}

TEST_F(EngineTest, LongMessagesAreCut) {
  start({{"main.iet", "[stop]\n"}}, 1);
  runFrames(1);
  const std::string longText(20000, 'x');
  // A 20000-character message is cut to kBufferSize - 1 characters, plus the closing newline.
  engine_->log(1, "%s", longText.c_str());
  EXPECT_EQ(log_.size(), CEngineLog::kBufferSize - 1 + 1);
}

TEST(TagText, DataSplitting) {
  struct Case {
    const char* data;
    bool valid;
    const char* name;
    std::size_t params;
  };
  // A tag is a name followed by key,value pairs. A key with no value ("jump,label") and the empty
  // text are invalid. An escaped comma stays inside the value, and "a,k," gives key k an empty
  // value.
  const Case cases[] = {
      {"jump,label,top", true, "jump", 1}, {"jump,label", false, "", 0}, {"", false, "", 0},
      {"exit", true, "exit", 0},           {"a,b\\,c,d", true, "a", 1},  {"a,k,", true, "a", 1},
  };
  for (const Case& c : cases) {
    const auto tag = parseTagData(c.data, 2);
    ASSERT_EQ(tag.has_value(), c.valid) << c.data;
    if (!tag) continue;
    EXPECT_EQ(tag->name, c.name);
    EXPECT_EQ(tag->params.size(), c.params);
  }
  // A Shift_JIS character whose trail byte is '\' does not escape the comma after it.
  const std::string so = "\x83\x5c";
  // The name value keeps both bytes of the character, and the comma after it still splits the
  // fields.
  const auto tag = parseTagData("var,name," + so + ",data,1", 0);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->params.at("name"), so);
}

}  // namespace
}  // namespace velmora::test
