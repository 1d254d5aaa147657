// velmora-tool dump, compile and lint, run on game folders built by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/scenario_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, named from the random seed and the test name, so runs
// do not share files. The folder is removed both before the test and after it.
class ScenarioCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velmora_script_tool_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers from an interrupted earlier run are cleared before the folder is created again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& bytes) {
    // Binary mode writes the bytes unchanged, which the Shift_JIS and tab cases depend on.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  fs::path dir_;
};

// The dump of the text and the dump of its compiled form must match exactly. The dump shows the
// lua script as empty, the quote inside a line-command argument escaped, and the tab as \t.
TEST_F(ScenarioCommandsTest, DumpCompileAndDumpAgain) {
  write("system.ini", "[WINDOWS]\nCHARSET=utf-8\n");
  write("tag.ini", "[msg]\n0=name\n1=text\n");
  write("main.iet",
        "*b\n*a\nmsg Al\"ice,Hi\n[if estimate=1][lua]x[/lua][/if]\n[t v=\"a\\\\b\tc\"]");
  testing::internal::CaptureStdout();
  // The arguments are -g with the game folder, then the scenario name, which can leave out .iet. A
  // return of 0 means success.
  ASSERT_EQ(tool::runDumpCommand({"-g", dir_.string(), "main"}), 0);
  const std::string dump = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dump,
            "*a 0\n*b 0\n"
            "0 3 msg name=\"Al\\\"ice\" text=\"Hi\"\n"
            "1 4 if \\x0bindex=\"3\" estimate=\"1\"\n"
            "2 4 lua script=\"\"\n"
            "3 5 t v=\"a\\\\b\\tc\"\n");

  ASSERT_EQ(tool::runCompileCommand({"-g", dir_.string(), "main", (dir_ / "main.vsb").string()}),
            0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(tool::runDumpCommand({"-g", dir_.string(), "main.vsb"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), dump);

  // The compiled file keeps the Lua text for the load-time run.
  std::ifstream compiled(dir_ / "main.vsb", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(compiled)), {});
  // Twelve bytes are searched for: "script", its zero, the length 1 as four little-endian bytes,
  // then "x". This matches the string layout built by hand in the compiled-form tests.
  EXPECT_NE(bytes.find("script\0\x01\0\0\0x", 0, 12), std::string::npos);
}

// Lint returns 0 only when every named file loads without errors. It returns 1 for a file with
// errors or a file that is missing, and prints each error prefixed with its file name.
TEST_F(ScenarioCommandsTest, LintReportsErrorsAndStatus) {
  write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
  write("good.iet", "[exit]\n");
  write("bad.iet", "[exit]\n[else]\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(tool::runLintCommand({"-g", dir_.string(), "good"}), 0);
  EXPECT_EQ(tool::runLintCommand({"-g", dir_.string(), "good", "bad"}), 1);
  EXPECT_EQ(tool::runLintCommand({"-g", dir_.string(), "missing"}), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("bad.iet(2): else に対応する if が見つかりません。\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("missing"), std::string::npos);
}

TEST_F(ScenarioCommandsTest, ShiftJisGame) {
  write("system.ini", "[WINDOWS]\nWIDTH=640\n");  // no CHARSET: Shift_JIS
  write("main.iet", "\x95\x5c\n[else]");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(tool::runDumpCommand({"-g", dir_.string(), "main"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 1 print data=\"\x95\\\\\"\n");
  // The error output is read only to end its capture.
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(tool::runLintCommand({"-g", dir_.string(), "main"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "main.iet(2): else に対応する if が見つかりません。\n");
}

TEST_F(ScenarioCommandsTest, UsageErrors) {
  testing::internal::CaptureStderr();
  // Bad arguments give status 2. A game folder that does not exist gives 1.
  EXPECT_EQ(tool::runDumpCommand({}), 2);
  EXPECT_EQ(tool::runCompileCommand({"only"}), 2);
  EXPECT_EQ(tool::runLintCommand({"-g"}), 2);
  EXPECT_EQ(tool::runDumpCommand({"-g", (dir_ / "absent").string(), "x"}), 1);
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace velmora
