// Lint on small broken games: each kind of finding once, clean games without any, the game
// folder's case-insensitive and packed files, and the command's output and status.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "engine/memory_files.h"
#include "file/process_state.h"
#include "lint_game.h"
#include "lint_report.h"
#include "lint_tag_reference.h"
#include "pack/pack_registry.h"
#include "pack/pack_writer.h"
#include "pack/velmora_pack_file.h"

namespace velmora::tool {
namespace {

// "file(line) kind" of every finding, the form the tables below are written in.
std::vector<std::string> lintMemoryGame(test::FileMap files) {
  // Sets the program-wide charset to UTF-8 on every call, so a result never depends on what an
  // earlier test left set.
  setProgramCharset(kCharsetUtf8);
  test::MemoryFileFactory factory(std::move(files));
  std::vector<std::string> found;
  // The built-in tag reference and an empty third argument are passed; the tables below compare
  // the findings in the order lintGame answers them.
  for (const TLintFinding& finding : lintGame(factory, builtinTagReference(), {})) {
    found.push_back(finding.file + "(" + std::to_string(finding.line) + ") " + finding.kind);
  }
  return found;
}

// Pictures, sounds and a video the games below name without their endings.
test::FileMap withAssets(test::FileMap files) {
  // Empty contents are enough because only the names have to exist; mincho.ttf keeps its ending
  // because the games name fonts with it.
  files["bg.png"] = "";
  files["music.ogg"] = "";
  files["se.wav"] = "";
  files["op.mja"] = "";
  files["mincho.ttf"] = "";
  return files;
}

// Each case expects exactly one finding, so a case that also produced a finding of another kind
// fails too.
TEST(Lint, ReportsEachKindOfFindingWithFileAndLine) {
  struct Case {
    const char* name;
    const char* mainIet;
    const char* expected;
  };
  const Case cases[] = {
      {"parse error", "\n[/if]\n", "main.iet(2) parse"},
      {"missing scenario", "[jump file=nowhere.iet]\n", "main.iet(1) missing-scenario"},
      {"missing label", "\n[call file=main.iet label=*nolabel]\n", "main.iet(2) missing-label"},
      {"missing label here", "*start\n[jump label=finish]\n", "main.iet(2) missing-label"},
      {"missing image", "[lyc id=a file=night]\n", "main.iet(1) missing-image"},
      {"missing rule", "[trans type=2 time=1 rule=iris]\n", "main.iet(1) missing-image"},
      {"missing sound", "[splay file=bgm02]\n", "main.iet(1) missing-sound"},
      {"missing voice", "[voice id=v file=v001]\n", "main.iet(1) missing-sound"},
      {"missing video", "[video file=ed]\n", "main.iet(1) missing-video"},
      {"missing font file", "[font face=gothic.ttf]\n", "main.iet(1) missing-font"},
      {"unknown tag", "[frobnicate]\n", "main.iet(1) unknown-tag"},
      {"unknown line command", "Hello\n", "main.iet(1) unknown-tag"},
      {"parameter not taken", "[lyc id=a file=bg colour=ff0000]\n",
       "main.iet(1) unknown-parameter"},
      {"positional parameter", "[jump main.iet]\n", "main.iet(1) unknown-parameter"},
      {"macro before macroadd", "[greet]\n[macroadd file=extra.iet]\n[greet]\n",
       "main.iet(1) macro-order"},
      {"macroadd on one branch only",
       "[if estimate=$f.x]\n[macroadd file=extra.iet]\n[/if]\n[greet]\n",
       "main.iet(4) macro-order"},
      {"macro after macrodel", "[macroadd file=extra.iet]\n[macrodel file=extra.iet]\n[greet]\n",
       "main.iet(3) macro-order"},
  };
  for (const Case& c : cases) {
    // The assets cover bg, music, se, op and mincho.ttf, so only the names a case leaves out, such
    // as night, iris, bgm02, v001, ed and gothic.ttf, can be reported missing.
    test::FileMap files = withAssets({{"main.iet", c.mainIet}});
    // extra.iet defines greet, so the macro-order cases differ only in where macroadd and macrodel
    // stand relative to [greet].
    files["extra.iet"] = "*greet\n[print data=Hi]\n[return]\n";
    EXPECT_EQ(lintMemoryGame(files), std::vector<std::string>{c.expected}) << c.name;
  }
}

TEST(Lint, CleanGamesHaveNoFindings) {
  const char* const games[] = {
      // Files named without their endings, labels with and without '*', a call that
      // returns, a macro from macro.iet and one added before use on every path.
      "[lyc id=bg file=bg][splay file=music][seplay id=a file=se][video id=v file=op]\n"
      "[font face=mincho.ttf size=20][font face=\"MS Gothic\"]\n"
      "[call file=extra.iet label=*setup]\n[greet name=Bob][shout]\n"
      "[if estimate=$f.x]\n[jump label=*end]\n[else]\n[jump label=end]\n[/if]\n*end\n",
      // A routine that adds the macro file is called before the macro is used.
      "[call file=extra.iet label=setup]\n[shout]\n[exit]\n",
      // Expressions cannot be checked before the game runs.
      "[jump file=$f.next label=$f.label]\n[lyc id=a file=$f.pic]\n",
      // Handlers, links and tags that take parameters of any name.
      "[setonclick id=a label=clicked custom=1][link label=clicked]x[/link]\n"
      "[calllua function=f anything=1][vibrate time=5]\n*clicked\n[return]\n",
  };
  for (const char* game : games) {
    test::FileMap files = withAssets({{"main.iet", game}});
    files["macro.iet"] = "*greet\n[print data=Hello]\n[return]\n";
    // shout exists only after extra.iet's setup routine runs macroadd on shouts.iet, so the second
    // game passes only if the lint follows the call into another file.
    files["extra.iet"] = "*setup\n[macroadd file=shouts.iet]\n[return]\n";
    files["shouts.iet"] = "*shout\n[print data=HEY]\n[return]\n";
    EXPECT_EQ(lintMemoryGame(files), std::vector<std::string>{}) << game;
  }
}

TEST(Lint, BootScenarioComesFromSystemIni) {
  EXPECT_EQ(lintMemoryGame({{"system.ini", "[WINDOWS]\nBOOT=start.iet\n"}}),
            std::vector<std::string>{"start.iet(0) missing-scenario"});
  EXPECT_EQ(
      lintMemoryGame({{"system.ini", "[WINDOWS]\nBOOT=start.iet\n"}, {"start.iet", "[unknown]\n"}}),
      std::vector<std::string>{"start.iet(1) unknown-tag"});
}

// The third argument of formatFindings maps text; the identity lambda leaves text as given, so the
// expected output shows only the formatter's own escaping.
TEST(Lint, JsonKeepsQuotesBackslashesAndControlCharactersInStrings) {
  const std::vector<TLintFinding> findings = {
      {"a\\b.iet", 3, "unknown-tag", "[say \"hi\"]\tnext\nline"},
      {"c.iet", 0, "parse", "x"},
  };
  const auto same = [](const std::string& text) { return text; };
  EXPECT_EQ(formatFindings(findings, true, same),
            "[\n"
            "  {\"file\": \"a\\\\b.iet\", \"line\": 3, \"kind\": \"unknown-tag\", "
            "\"message\": \"[say \\\"hi\\\"]\\u0009next\\u000aline\"},\n"
            "  {\"file\": \"c.iet\", \"line\": 0, \"kind\": \"parse\", \"message\": \"x\"}\n"
            "]\n");
  // Plain output writes file(line): message with no escaping, leaves out the parentheses when the
  // line is 0, and never prints the kind.
  EXPECT_EQ(formatFindings(findings, false, same),
            "a\\b.iet(3): [say \"hi\"]\tnext\nline\nc.iet: x\n");
  // With no findings the JSON output is still a valid empty array.
  EXPECT_EQ(formatFindings({}, true, same), "[]\n");
}

// Each test gets its own temporary game folder named after the test, with a Scenes subfolder for
// the case-insensitive lookups.
class LintFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("velmora_lint_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removing the folder first clears anything left by an earlier run that stopped before
    // TearDown.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "Scenes");
  }
  void TearDown() override {
    // The working directory and the pack cache belong to the whole process, so both are reset
    // before the folder is deleted, leaving later tests unaffected.
    std::filesystem::current_path(VELMORA_BINARY_DIR);
    clearPackCache();
    std::filesystem::remove_all(folder_);
  }
  void write(const std::string& name, const std::string& bytes) {
    // Binary mode writes the bytes exactly, with no newline translation.
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  // Runs velmora-tool with `args`; answers its status and fills `out`.
  int runTool(const std::string& args, std::string& out) {
    // The built velmora-tool binary is run; only its standard output is captured, so anything it
    // writes to standard error never reaches out.
    const std::string command = std::string(VELMORA_BINARY_DIR) + "/velmora-tool " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    std::size_t got;
    out.clear();
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    const int status = pclose(pipe);
    // A tool killed by a signal answers -1, the same as a failed popen, and no test expects that
    // value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path folder_;
};

TEST_F(LintFolderTest, FindsFilesLooseInAnyCaseAndInPacks) {
  write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
  // Bg differs in case from BG.PNG, packed_music exists only inside root.pfs, and the jump names
  // scenes and Next.iet in another case than Scenes/next.iet, with two backslashes between them in
  // the scenario text; all three names must resolve.
  write("main.iet",
        "[lyc id=a file=Bg][splay file=packed_music]\n[jump file=scenes\\\\Next.iet]\n");
  write("BG.PNG", "");
  write("Scenes/next.iet", "[lyc id=b file=gone]\n");
  CPackWriter pack;
  pack.addData("packed_music.ogg", "");
  std::string error;
  // write answers true on failure and puts the message in error.
  ASSERT_FALSE(pack.write((folder_ / "root.pfs").string(), 8, &error)) << error;

  std::string out;
  // Status 1 means findings were reported; only the gone image in next.iet is found, which shows
  // the other three names resolved, and the path is printed in the folder's own spelling with a
  // backslash.
  ASSERT_EQ(runTool("lint " + folder_.string(), out), 1);
  EXPECT_EQ(out, "Scenes\\next.iet(1): [lyc file=gone]: no such file loose or in a pack\n");
  ASSERT_EQ(runTool("lint --json " + folder_.string(), out), 1);
  EXPECT_EQ(out,
            "[\n  {\"file\": \"Scenes\\\\next.iet\", \"line\": 1, \"kind\": \"missing-image\", "
            "\"message\": \"[lyc file=gone]: no such file loose or in a pack\"}\n]\n");

  // Replacing the last broken file turns the status to 0 and the JSON output to an empty array.
  write("Scenes/next.iet", "[exit]\n");
  EXPECT_EQ(runTool("lint --json " + folder_.string(), out), 0);
  EXPECT_EQ(out, "[]\n");
}

TEST_F(LintFolderTest, TheDemoGameHasNoFindings) {
  const std::filesystem::path demo = std::filesystem::path(VELMORA_BINARY_DIR) / "demo";
  // The test skips rather than fails when the build has not produced the demo pack.
  if (!std::filesystem::exists(demo / "root.pfs")) GTEST_SKIP() << "the demo game is not built";
  std::string out;
  // A clean game gives status 0 and prints nothing in plain mode.
  EXPECT_EQ(runTool("lint " + demo.string(), out), 0);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace velmora::tool
