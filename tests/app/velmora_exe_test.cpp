// Runs the built program headless on small games made by each test.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/file_text.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Holds the exit status and the captured standard output and error. The status is -1 when the
// process did not exit normally, for example when it was killed by a signal.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

using test::slurp;

class VelmoraExeTest : public ::testing::Test {
 protected:
  // Runs the program in `folder` with no window system reachable.
  Outcome run(const std::string& arguments, const fs::path& folder, const std::string& env = {}) {
    const fs::path out = logs_.path() / "out.txt";
    const fs::path err = logs_.path() / "err.txt";
    // Changing to the folder first makes relative paths resolve there. The env text goes right
    // before the program path, so it can be variable assignments or a wrapper command such as
    // timeout or xvfb-run. Both streams are redirected to files in logs_.
    const std::string command =
        "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + env +
        " '" VELMORA_EXE "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    Outcome result;
    // When WIFEXITED is false, as after a KILL from timeout, the status becomes -1 and any test
    // expecting 0 fails.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
  }
  // Launches from logs_, so the game folder has to be given as an argument.
  Outcome run(const std::string& arguments) { return run(arguments, logs_.path()); }

  // A game folder with a system.ini (extra lines appended to [WINDOWS]) and a boot file.
  std::string makeGame(const std::string& extraIni = {}, bool withBoot = true) {
    // Each call rewrites system.ini. extraIni is appended after the fixed lines, so it lands
    // inside [WINDOWS].
    game_.write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n" + extraIni);
    if (withBoot) game_.write("main.iet", "; boot\n*start\nhello[l]\n[stop]\n");
    return game_.str();
  }

  TempFolder game_;
  TempFolder logs_;
};

TEST_F(VelmoraExeTest, RunsFramesAndExitsZero) {
  // Passes the game folder as the first argument, followed by the run options.
  const Outcome result = run(makeGame() + " -headless -frames 3");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find("起動エラー"), std::string::npos) << result.err;
}

TEST_F(VelmoraExeTest, PlaysTheDemoFolder) {
  // Pointing XDG_DATA_HOME into logs_ keeps the demo's save folder there, and the next assertion
  // expects Velmora/Demo under it.
  const Outcome result = run(std::string("'") + VELMORA_SOURCE_DIR + "/demo' -headless -frames 2",
                             logs_.path(), "XDG_DATA_HOME='" + logs_.str() + "'");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_directory(logs_.path() / "Velmora" / "Demo"));
}

TEST_F(VelmoraExeTest, RunsHeadlessWhenNoDisplayAndSaysSo) {
  const Outcome result = run(makeGame() + " -frames 1");
  EXPECT_EQ(result.status, 0) << result.err;
  // With no display and no -headless flag, the program still runs and mentions -headless on
  // standard error.
  EXPECT_NE(result.err.find("-headless"), std::string::npos) << result.err;
}

TEST_F(VelmoraExeTest, MissingSystemIniKeepsDefaults) {
  game_.write("main.iet", "*start\n");
  const Outcome result = run(game_.str() + " -headless -frames 1");
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST_F(VelmoraExeTest, OpensARealWindowUnderXvfb) {
  // Skips the test when xvfb-run is not installed.
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  // The window system's own libraries keep allocations until exit; only the exit status
  // matters here.
  makeGame();
  // env -u runs before xvfb-run, which then supplies its own display. -a lets xvfb-run choose a
  // free server number.
  const Outcome result = run("-frames 5", game_.path(), "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a");
  EXPECT_EQ(result.status, 0) << result.err;
  // A window that really opens produces no headless notice.
  EXPECT_EQ(result.err.find("-headless"), std::string::npos) << result.err;
}

TEST_F(VelmoraExeTest, CurrentFolderWithSystemIniIsTheGame) {
  makeGame("SAVEPATH=save\n");
  const Outcome result = run("-headless -frames 1", game_.path());
  EXPECT_EQ(result.status, 0) << result.err;
  // With no game argument, the launch folder is the game. SAVEPATH=save is then created inside it.
  EXPECT_TRUE(fs::is_directory(game_.path() / "save"));
}

TEST_F(VelmoraExeTest, MissingBootScenarioReportsAndExitsOne) {
  const std::string game = makeGame("SAVEPATH=save\n", false);
  const Outcome result = run(game + " -headless");
  // Without main.iet, the program exits 1 and prints the startup report. Note that the save folder
  // is joined to the game path with a backslash.
  EXPECT_EQ(result.status, 1);
  for (const std::string& piece :
       {std::string("起動スクリプトの読み込みに失敗しました。"),
        std::string("パックファイルパス: "), std::string(" <OK>\nパッチファイル状況: \n"),
        "ホームディレクトリ: " + game + "\n", "セーブディレクトリ: " + game + "\\save\n",
        std::string("起動スクリプトパス: main.iet\n")}) {
    EXPECT_NE(result.err.find(piece), std::string::npos) << piece << "\n" << result.err;
  }
}

TEST_F(VelmoraExeTest, UnusableWindowSizeReportsAndExitsOne) {
  // A negative width cannot make a window, so the program reports the failure and exits 1.
  const Outcome result = run(makeGame("WIDTH=-5\n") + " -headless");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("ウィンドウの生成に失敗しました。"), std::string::npos) << result.err;
}

TEST_F(VelmoraExeTest, SecondInstanceExitsSilently) {
  // One fixed name, so runs leave one lock file; when a concurrent run of this test holds
  // it instead of this process, the program under test still sees it held.
  const std::string name = "velmora-app-test-second-instance";
  // This test process takes the lock before the program starts, so the program finds the name
  // already held.
  platform::acquireInstanceLock(name);
  // Without a boot scenario a first instance would fail; the second stops before that.
  const Outcome result =
      run(makeGame("PREVENT_MULTIPLE_PROCESS=" + name + "\n", false) + " -headless");
  // The program exits 0 with nothing on standard error, even though a first instance would fail
  // for lack of a boot file.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

TEST_F(VelmoraExeTest, ScreenSaverArguments) {
  const std::string game = makeGame("SCREEN_SAVER=1\nSCREEN_SAVER_TITLE=Velmora Saver\n");
  // "/p 123" exits 0 without output. "/c:123" prints the title from SCREEN_SAVER_TITLE. "/s" runs
  // the game, which the written dump proves.
  Outcome result = run(game + " /p 123 -headless");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  result = run(game + " /c:123 -headless");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.err.find("Velmora Saver"), std::string::npos) << result.err;
  result = run(game + " /s -headless -frames 2 -dumpvars '" + logs_.str() + "/vars.txt'");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(logs_.path() / "vars.txt"));  // the game really ran
}

TEST_F(VelmoraExeTest, UsageErrorsExitTwo) {
  const std::string game = makeGame();
  // The third script line, "12 fly away", is not a known command, so the error must name the
  // script file followed by ":3".
  const std::string script = logs_.write("input.txt", "# clicks\n10 click 5 5\n12 fly away\n");
  // The three bad invocations are a non-numeric frame count, a missing input file and an extra
  // positional argument.
  for (const std::string& arguments :
       {game + " -headless -frames abc", game + " -input " + logs_.str() + "/missing.txt",
        game + " -headless demo"}) {
    const Outcome result = run(arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_NE(result.err.find("usage: velmora"), std::string::npos) << result.err;
  }
  const Outcome result = run(game + " -input " + script);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(script + ":3"), std::string::npos) << result.err;
}

TEST_F(VelmoraExeTest, HelpPrintsUsage) {
  // Both spellings print the usage text to standard output and exit 0.
  for (const char* help : {"--help", "-help"}) {
    const Outcome result = run(help);
    EXPECT_EQ(result.status, 0) << help;
    EXPECT_NE(result.out.find("-frames N"), std::string::npos) << result.out;
  }
}

TEST_F(VelmoraExeTest, ScriptedQuitAndDumpVariables) {
  const std::string script =
      logs_.write("input.txt", "1 dumpvars " + logs_.str() + "/early.txt\n2 quit\n");
  // The scripted quit at frame 2 ends the run well before 100 frames, and the dump from frame 1
  // must exist.
  const Outcome result = run(makeGame() + " -input " + script + " -frames 100");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(logs_.path() / "early.txt"));
}

TEST_F(VelmoraExeTest, ScriptedRunEndsOnceTheGameWaitsAndNoInputIsLeft) {
  // Without -frames a stopped game is left alone until the script's last command has run;
  // then nothing could continue it. The guard kills a run that never ends.
  const std::string script = logs_.write("input.txt", "30 dumpvars " + logs_.str() + "/at30.txt\n");
  // timeout kills a run that hangs after 60 seconds, and run then reports status -1.
  const Outcome result =
      run(makeGame() + " -input " + script + " -dumpvars '" + logs_.str() + "/end.txt'",
          logs_.path(), "timeout -s KILL 60");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(logs_.path() / "at30.txt"));
  EXPECT_TRUE(fs::exists(logs_.path() / "end.txt"));
  EXPECT_NE(result.err.find("the game waits for input and none is left"), std::string::npos)
      << result.err;
}

TEST_F(VelmoraExeTest, InterruptAndTerminationEndTheRunWritingTheDump) {
  const std::string game = makeGame();
  for (const std::string signal : {"INT", "TERM"}) {
    SCOPED_TRACE(signal);
    const fs::path started = logs_.path() / ("started" + signal);
    const fs::path end = logs_.path() / ("end" + signal);
    // Input far ahead keeps the run going; the first frame's dump says it is under way.
    // The shell starts background jobs with interrupts ignored: restore the default.
    const std::string script = logs_.write("input" + signal + ".txt",
                                           "1 dumpvars " + started.string() + "\n100000000 quit\n");
    // Starts the program in the background and waits up to 1200 × 0.05 s = 60 s for the
    // first-frame dump. It then sends the signal and waits the same time for the exit. KILL is the
    // last resort. wait returns the program's own status, which std::system then reports.
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY --default-signal=INT,TERM '" VELMORA_EXE "' " + game +
        " -input '" + script + "' -dumpvars '" + end.string() + "' 2>'" + logs_.str() +
        "/err.txt' & pid=$!; "
        "for i in $(seq 1200); do [ -e '" +
        started.string() +
        "' ] && break; sleep 0.05; done; "
        "kill -" +
        signal +
        " $pid; "
        "for i in $(seq 1200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; "
        "kill -KILL $pid 2>/dev/null; wait $pid";
    const int raw = std::system(command.c_str());
    const std::string err = slurp(logs_.path() / "err.txt");
    // After INT or TERM the program must still exit normally with status 0, having written the end
    // dump.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw << " " << err;
    EXPECT_TRUE(fs::exists(started));
    EXPECT_TRUE(fs::exists(end)) << err;
    EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
  }
}

TEST_F(VelmoraExeTest, RelativeFileNamesAreFromTheLaunchFolder) {
  logs_.write("input.txt", "1 dumpvars early.txt\n");
  const Outcome result =
      run(makeGame() + " -input input.txt -frames 3 -dumpvars late.txt", logs_.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(logs_.path() / "early.txt"));
  EXPECT_TRUE(fs::exists(logs_.path() / "late.txt"));
  // The game folder must not receive the dump, even though it is the game.
  EXPECT_FALSE(fs::exists(game_.path() / "late.txt"));
}

}  // namespace
}  // namespace velmora
