// Small games run headless by the built program; variables and logs are compared.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "file/encoding.h"
#include "support/file_text.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

using test::slurp;

// The lines of a variable dump whose names start with prefix.
std::string dumpLines(const std::string& dump, const std::string& prefix) {
  // Each line is compared with the prefix from its first character, so an empty prefix keeps every
  // line. Every kept line ends in "\n", and the result is "" when nothing matches.
  std::istringstream in(dump);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    // compare returns 0 only when the line's first prefix.size() characters equal the prefix, so a
    // line shorter than the prefix is dropped.
    if (line.compare(0, prefix.size(), prefix) == 0) out += line + "\n";
  }
  return out;
}

// status stays -1 when the program did not exit normally; the three strings are the files run()
// reads back after the program ends.
struct Outcome {
  int status = -1;
  std::string err;
  std::string vars;
  std::string log;
};

class InterpreterE2eTest : public ::testing::Test {
 protected:
  // Each test starts from a 320 x 240 UTF-8 game; tests that need other settings write system.ini
  // again before calling run().
  void SetUp() override {
    game_.write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n");
  }
  // Runs the game headless with -dumpvars and -log; `options` come before them.
  Outcome run(const std::string& options = {}) {
    const fs::path err = out_.path() / "err.txt";
    const fs::path vars = out_.path() / "vars.txt";
    const fs::path log = out_.path() / "log.txt";
    // Unsetting DISPLAY and WAYLAND_DISPLAY keeps the headless run away from any desktop session,
    // and XDG_DATA_HOME moves the program's data folder into out_ so runs leave nothing outside
    // the temporary folders.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + out_.str() +
                                "' '" VELMORA_EXE "' '" + game_.str() + "' -headless " + options +
                                " -dumpvars '" + vars.string() + "' -log '" + log.string() +
                                "' 2>'" + err.string() + "'";
    // std::system answers a wait status, not the exit code; WIFEXITED and WEXITSTATUS take the
    // code out, and a run ended by a signal counts as -1.
    const int raw = std::system(command.c_str());
    Outcome result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.err = slurp(err);
    result.vars = slurp(vars);
    result.log = slurp(log);
    return result;
  }

  TempFolder game_;
  TempFolder out_;
};

TEST_F(InterpreterE2eTest, ControlFlowCallsAndMacrosAcrossFiles) {
  game_.write("main.iet",
              "; every control tag once\n"
              "[call file=sub.iet label=*work]\n"
              "[var name=f.afterCall data=$f.sub]\n"
              "[call file=sub.iet]\n"
              "[if estimate=$f.sub==2]\n[var name=f.branch data=if]\n"
              "[elseif estimate=1]\n[var name=f.branch data=elseif]\n"
              "[else]\n[var name=f.branch data=else]\n[/if]\n"
              "[loop estimate=$f.i<3]\n[var name=f.i data=$f.i+1]\n[/loop]\n"
              "[greet Alice name=Bob]\n"
              "[macroadd file=more.iet]\n[greet Carol]\n[macrodel file=more.iet]\n[greet Dan]\n"
              "[tag data=jump,label,*end]\n[var name=f.skipped data=1]\n"
              "*end\n[var name=f.text data=\"$'a b'+f.i\"]\n[var name=f.ref data=f.i]\n[var "
              "name=f.deref data=$$f.ref]\n[return]\n"
              "[var name=f.afterReturn data=1]\n");
  // The first call enters at *work and adds 1 once (f.afterCall=1). The second call starts at the
  // top and adds 1 twice, giving 3, so the if branch fails and the elseif with estimate 1 is
  // taken.
  game_.write("sub.iet", "[var name=f.sub data=$f.sub+1]\n*work\n[var name=f.sub data=$f.sub+1]\n");
  // The last greet, Dan, passes no name, so f.name ends as 0 even though Bob was passed earlier;
  // the var_exist check on the positional argument gives f.positional=1.
  game_.write("macro.iet",
              "*greet\n[var name=f.greeted data=$f.greeted*10+1]\n[var name=f.name data=$name]\n"
              "[var name=f.positional system=var_exist target=0 local=1]\n[return]\n");
  // While more.iet's greet is added it replaces macro.iet's: Alice gives 0 x 10 + 1 = 1, Carol 1 x
  // 10 + 2 = 12, and after macrodel Dan gives 12 x 10 + 1 = 121.
  game_.write("more.iet", "*greet\n[var name=f.greeted data=$f.greeted*10+2]\n[return]\n");
  const Outcome result = run();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dumpLines(result.vars, "f."),
            "f.afterCall=1\n"
            "f.branch=elseif\n"
            "f.deref=3\n"
            "f.greeted=121\n"
            "f.i=3\n"
            "f.name=0\n"
            "f.positional=1\n"
            "f.ref=f.i\n"
            "f.sub=3\n"
            "f.text=a b3\n");
  // With no -debug option the log file stays empty even though -log names it.
  EXPECT_EQ(result.log, "");  // debug mode off: nothing is written
}

// Level 1 logs only errors, with parameters already substituted ("1" for $f.a) and two spaces of
// indent inside the call. Level 3 also logs each tag before it runs, showing "$f.a"(1). At both
// levels parameters are listed in sorted order.
TEST_F(InterpreterE2eTest, LogLinesAtEachLevel) {
  game_.write("main.iet",
              "[var name=f.a data=1]\n[nosuch x=$f.a]\n[call label=sub]\n[exit]\n"
              "*sub\n[jump label=missing]\n[tag data=a,b]\n[return]\n");
  const Outcome errors = run("-debug 1");
  ASSERT_EQ(errors.status, 0) << errors.err;
  EXPECT_EQ(errors.log,
            "main.iet(2): [nosuch x=\"1\"] 未知のタグ、または未定義のマクロです。\n"
            "  main.iet(6): [jump label=\"missing\"] 指定された場所は見つかりません。\n"
            "  main.iet(7): [tag data=\"a,b\"] パラメータが不正です。\n");
  const Outcome trace = run("-debug 3");
  EXPECT_EQ(trace.log,
            "main.iet(1): [var data=\"1\" name=\"f.a\"]\n"
            "main.iet(2): [nosuch x=\"$f.a\"(1)]\n"
            "main.iet(2): [nosuch x=\"1\"] 未知のタグ、または未定義のマクロです。\n"
            "main.iet(3): [call label=\"sub\"]\n"
            "  main.iet(6): [jump label=\"missing\"]\n"
            "  main.iet(6): [jump label=\"missing\"] 指定された場所は見つかりません。\n"
            "  main.iet(7): [tag data=\"a,b\"]\n"
            "  main.iet(7): [tag data=\"a,b\"] パラメータが不正です。\n"
            "  main.iet(8): [return]\n"
            "main.iet(4): [exit]\n");
}

// The command is built here without -debug or -log, so only system.ini turns debugging on and the
// lines reach standard error. find is used instead of equality so that other output on standard
// error does not fail the check.
TEST_F(InterpreterE2eTest, DebugModeFromSystemIniWritesToStandardError) {
  game_.write("system.ini",
              "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n");
  game_.write("main.iet", "[nosuch]\n");
  const fs::path err = out_.path() / "err.txt";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" VELMORA_EXE "' '" +
                              game_.str() + "' -headless 2>'" + err.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(slurp(err).find("main.iet(1): [nosuch] 未知のタグ、または未定義のマクロです。\n"),
            std::string::npos)
      << slurp(err);
}

// The scenario is stored as Shift_JIS bytes. The log is compared as UTF-8 text, while the variable
// dump is searched for Shift_JIS bytes.
TEST_F(InterpreterE2eTest, ShiftJisGameLogsReadableText) {
  game_.write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=Shift_JIS\n");
  game_.write("main.iet", utf8ToSjis("[変数 値=あ]\n[var name=f.名前 data=表]\n"));
  const Outcome result = run("-debug 1");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.log, "main.iet(1): [変数 値=\"あ\"] 未知のタグ、または未定義のマクロです。\n");
  EXPECT_NE(result.vars.find(utf8ToSjis("f.名前=表")), std::string::npos);
}

// sub.iet and macro.iet exist only inside root.pfs, and main.iet is a loose file. f.macro=2 shows
// that the packed macro ran after f.packed was set.
TEST_F(InterpreterE2eTest, ScenariosAndMacrosFromAPackArchive) {
  TempFolder data;
  data.write("sub.iet", "*go\n[var name=f.packed data=1]\n[hello]\n");
  data.write("macro.iet", "*hello\n[var name=f.macro data=$f.packed+1]\n[return]\n");
  const std::string pack = "'" VELMORA_TOOL "' pack '" + (game_.path() / "root.pfs").string() +
                           "' '" + data.str() + "' >/dev/null";
  ASSERT_EQ(std::system(pack.c_str()), 0);
  game_.write("main.iet", "[call file=sub.iet label=*go]\n[var name=f.back data=1]\n");
  const Outcome result = run("-debug 1");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dumpLines(result.vars, "f."), "f.back=1\nf.macro=2\nf.packed=1\n");
  EXPECT_EQ(result.log, "");
}

// f.read becomes f.read x 10 plus the already-read flag: the first pass gives 0, and the jump back
// to *top reads the line again, giving 0 x 10 + 1 = 1. The input quits at frame 3, and -frames 10
// bounds the run.
TEST_F(InterpreterE2eTest, AlreadyReadAndScriptedInput) {
  game_.write("main.iet",
              "*top\n[var name=f.read data=$f.read*10+s.status.alreadyread]\n"
              "[var name=f.n data=$f.n+1]\n[if estimate=$f.n<2]\n[jump label=*top]\n[/if]\n"
              "[exec command=other]\n[var name=f.paused data=1]\n[stop]\n");
  const fs::path early = out_.path() / "early.txt";
  const std::string input = out_.write("input.txt", "0 dumpvars " + early.string() + "\n3 quit\n");
  const Outcome result = run("-input '" + input + "' -frames 10");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dumpLines(result.vars, "f.read"), "f.read=1\n");
  EXPECT_EQ(dumpLines(result.vars, "f.paused"), "f.paused=1\n");
  // Frame 0's dump comes after the frame's update; exec's pause holds f.paused back.
  ASSERT_TRUE(fs::exists(early));
  EXPECT_EQ(dumpLines(slurp(early), "f."), "f.n=2\nf.read=1\n");
  EXPECT_NE(slurp(early).find("s.status.alreadyread=0"), std::string::npos);
}

// In the file the destination reads out\\copy.txt, and the copy appears at out/copy.txt. The
// failed copy of missing.txt is only logged, and the delete on the next line still runs.
TEST_F(InterpreterE2eTest, FileTagCopiesAndDeletes) {
  game_.write("data.txt", "payload");
  game_.write("main.iet",
              "[file command=copy src=data.txt dst=out\\\\copy.txt]\n"
              "[file command=copy src=missing.txt dst=x.txt]\n"
              "[file command=delete target=data.txt]\n");
  const Outcome result = run("-debug 1");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(slurp(game_.path() / "out" / "copy.txt"), "payload");
  EXPECT_FALSE(fs::exists(game_.path() / "data.txt"));
  EXPECT_EQ(result.log,
            "main.iet(2): [file command=\"copy\" dst=\"x.txt\" src=\"missing.txt\"] "
            "ファイルが見つかりません。\n");
}

// Stderr is discarded and no frame limit is given, so the demo must end by itself for the status
// to be 0.
TEST_F(InterpreterE2eTest, BuiltDemoRunsToItsEndWithThePackedChapter) {
  const fs::path demo = fs::path(VELMORA_BINARY_DIR) / "demo";
  ASSERT_TRUE(fs::exists(demo / "root.pfs"));
  const fs::path vars = out_.path() / "vars.txt";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + out_.str() +
                              "' '" VELMORA_EXE "' '" + demo.string() + "' -headless -dumpvars '" +
                              vars.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string dump = slurp(vars);
  EXPECT_EQ(dumpLines(dump, "f.packed"), "f.packed=1\n");
  EXPECT_EQ(dumpLines(dump, "f.sum"), "f.sum=55\n");
  EXPECT_EQ(dumpLines(dump, "t.step"), "t.step=7\n");
}

}  // namespace
}  // namespace velmora
