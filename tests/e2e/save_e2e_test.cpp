// A headless game saves, changes its state, loads the slot back and ends; a second run of
// the program finds the global variables the first one left.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/file_text.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

using test::slurp;

// The dump's lines for game and global variables.
std::string gameLines(const std::string& dump) {
  // Keeps game (f.) and global (g.) variables only, in dump order, each followed by "\n".
  std::istringstream in(dump);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    if (line.rfind("f.", 0) == 0 || line.rfind("g.", 0) == 0) out += line + "\n";
  }
  return out;
}

class SaveE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n");
    // First run: g.runs 0 + 1 = 1. The slot is saved with f.step=saved; g.loaded is 0, so the if
    // block sets g.loaded=1, changes f.step, adds f.extra, and loads the slot. The expected dump
    // shows f.step back to saved, f.extra gone and g.loaded still 1, so the check fails the second
    // time and the call returns with f.end=saved.
    game_.write("main.iet",
                "[var name=f.before data=1][var name=g.runs data=$g.runs+1]\n"
                "[call label=*part]\n"
                "[var name=f.end data=$f.step]\n"
                "[exit]\n"
                "*part\n"
                "[var name=f.step data=saved]\n"
                "[save file=slot.dat]\n"
                "[if estimate=$g.loaded==0]\n"
                "[var name=g.loaded data=1]\n"
                "[var name=f.step data=changed][var name=f.extra data=1]\n"
                "[load file=slot.dat]\n"
                "[/if]\n"
                "[return]\n");
  }
  // Runs the game headless; answers the exit status and fills vars_ with the dump.
  int run() {
    const fs::path vars = out_.path() / "vars.txt";
    const fs::path err = out_.path() / "err.txt";
    // -frames 20 bounds the run if the script never reaches [exit].
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + out_.str() +
                                "' '" VELMORA_EXE "' '" + game_.str() +
                                "' -headless -frames 20 -dumpvars '" + vars.string() + "' 2>'" +
                                err.string() + "'";
    const int raw = std::system(command.c_str());
    vars_ = slurp(vars);
    err_ = slurp(err);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  TempFolder game_;
  TempFolder out_;
  std::string vars_;
  std::string err_;
};

TEST_F(SaveE2eTest, SavesChangesLoadsAndKeepsGlobalsAcrossRuns) {
  ASSERT_EQ(run(), 0) << err_;
  EXPECT_EQ(gameLines(vars_),
            "f.before=1\n"
            "f.end=saved\n"
            "f.step=saved\n"
            "g.loaded=1\n"
            "g.runs=1\n");
  // The slot, saveg.dat and system.dat are written into the game folder, not into out_.
  EXPECT_TRUE(fs::exists(game_ / "slot.dat"));
  EXPECT_TRUE(fs::exists(game_ / "saveg.dat"));
  EXPECT_TRUE(fs::exists(game_ / "system.dat"));

  // The second run reads back the globals the first one left: g.runs becomes 2, and g.loaded=1
  // skips the load, yet the f. values match the first run.
  ASSERT_EQ(run(), 0) << err_;
  EXPECT_EQ(gameLines(vars_),
            "f.before=1\n"
            "f.end=saved\n"
            "f.step=saved\n"
            "g.loaded=1\n"
            "g.runs=2\n");
}

}  // namespace
}  // namespace velmora
