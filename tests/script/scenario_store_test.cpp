// loadScenario: the ".iet" fallback, caching, compiled files, "tag.ini", the Lua hook and
// error logging.

#include <gtest/gtest.h>

#include "file/encoding.h"
#include "file/process_state.h"
#include "script/compiled_scenario.h"
#include "script/scenario_dump.h"
#include "script/scenario_store.h"
#include "script/test_support.h"

namespace velmora {
namespace {

class ScenarioStoreTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: the charset is set first, then files_ exists before
  // store_ is given it. The sink records each line as "level line".
  ScenarioStoreTest() : charset_(kCharsetUtf8), store_(files_) {
    store_.setLogSink([this](int level, const std::string& line) {
      log_.push_back(std::to_string(level) + " " + line);
    });
  }

  test::CCharsetScope charset_;
  test::CMemoryFileFactory files_;
  CScenarioStore store_;
  std::vector<std::string> log_;
};

TEST_F(ScenarioStoreTest, FallsBackToIetAndCaches) {
  files_.files["main.iet"] = "*start\n[a]\n";
  std::string name = "main";
  // loadScenario returns false on success and rewrites the name to the file it actually loaded.
  ASSERT_FALSE(store_.loadScenario(name));
  EXPECT_EQ(name, "main.iet");
  ASSERT_NE(store_.find("main.iet"), nullptr);
  EXPECT_EQ(store_.find("main.iet")->labels.at("start"), 0);

  files_.files["main.iet"] = "[changed]";  // a loaded file is never read again
  name = "main";
  ASSERT_FALSE(store_.loadScenario(name));
  EXPECT_EQ(name, "main.iet");
  EXPECT_EQ(store_.find("main.iet")->tags[0].name, "a");

  std::string missing = "nothing";
  // A failed load returns true, leaves the name as it was, and logs nothing.
  EXPECT_TRUE(store_.loadScenario(missing));
  EXPECT_EQ(missing, "nothing");
  EXPECT_TRUE(log_.empty());
}

TEST_F(ScenarioStoreTest, ExactNameWinsOverIet) {
  files_.files["a"] = "[exact]";
  files_.files["a.iet"] = "[iet]";
  std::string name = "a";
  ASSERT_FALSE(store_.loadScenario(name));
  EXPECT_EQ(name, "a");
  EXPECT_EQ(store_.find("a")->tags[0].name, "exact");
}

// Parser errors are logged at level 1 with the file name in front. Only the start of the second
// message is checked.
TEST_F(ScenarioStoreTest, LogsParserErrorsWithFileName) {
  files_.files["main.iet"] = "[a]\n[else]\nHello world\n";
  std::string name = "main.iet";
  ASSERT_FALSE(store_.loadScenario(name));
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], "1 main.iet(2): else に対応する if が見つかりません。");
  EXPECT_EQ(log_[1].rfind("1 main.iet(3): スクリプト内にラインタグ", 0), 0u);
}

// tag.ini is opened through the same factory, so it comes from the in-memory map.
TEST_F(ScenarioStoreTest, ReadsTagIniThroughTheFactory) {
  files_.files["tag.ini"] = "[msg]\n0=name\n1=text\n";
  files_.files["main.iet"] = "msg Alice,Hello\n";
  std::string name = "main.iet";
  ASSERT_FALSE(store_.loadScenario(name));
  EXPECT_EQ(dumpScenario(*store_.find(name)), "0 1 msg name=\"Alice\" text=\"Hello\"\n");
  EXPECT_TRUE(log_.empty());
}

// A compiled file is recognised by its content, so a name with no .iet ending still loads.
TEST_F(ScenarioStoreTest, LoadsCompiledFilesWhateverTheirName) {
  CScenario scenario;
  scenario.tags.emplace_back("t", CScriptBlock::Params{{"k", "v"}}, 4);
  scenario.labels["here"] = 1;
  files_.files["x.dat"] = writeCompiledScenario(scenario);
  std::string name = "x.dat";
  ASSERT_FALSE(store_.loadScenario(name));
  EXPECT_EQ(dumpScenario(*store_.find(name)), "*here 1\n0 4 t k=\"v\"\n");
}

// The runner gets each script's text and returns an error string or nothing. An error is logged
// with "[Lua]" and the tag's line. Every script is emptied afterwards, whether it failed or not.
TEST_F(ScenarioStoreTest, RunsLuaScriptsAndEmptiesThem) {
  files_.files["main.iet"] = "[lua]good()[/lua]\n[lua]\nbad()\n[/lua]";
  std::vector<std::string> ran;
  store_.setLuaRunner([&](const std::string& code) -> std::optional<std::string> {
    ran.push_back(code);
    if (code.find("bad") != std::string::npos) return std::string("boom");
    return std::nullopt;
  });
  std::string name = "main.iet";
  ASSERT_FALSE(store_.loadScenario(name));
  EXPECT_EQ(ran, (std::vector<std::string>{"good()", "\nbad()\n"}));
  EXPECT_EQ(log_, (std::vector<std::string>{"1 main.iet(2): [Lua] boom"}));
  EXPECT_EQ(dumpScenario(*store_.find(name)), "0 1 lua script=\"\"\n1 2 lua script=\"\"\n");
}

TEST_F(ScenarioStoreTest, WithoutLuaHookScriptsAreEmptiedNotRun) {
  files_.files["main.iet"] = "[lua]x()[/lua]";
  std::string name = "main.iet";
  ASSERT_FALSE(store_.loadScenario(name));
  EXPECT_EQ(dumpScenario(*store_.find(name)), "0 1 lua script=\"\"\n");
}

// Under the Shift_JIS charset the logged message is converted, while the file name stays as it is.
TEST(ScenarioStoreCharset, ShiftJisGameLogsShiftJis) {
  test::CCharsetScope charset(kCharsetSjis);
  test::CMemoryFileFactory files;
  files.files["main.iet"] = "[/if]";
  CScenarioStore store(files);
  std::vector<std::string> log;
  store.setLogSink([&](int, const std::string& line) { log.push_back(line); });
  std::string name = "main";
  ASSERT_FALSE(store.loadScenario(name));
  EXPECT_EQ(log, (std::vector<std::string>{"main.iet(1): " +
                                           utf8ToSjis("/if に対応する if が見つかりません。")}));
}

}  // namespace
}  // namespace velmora
