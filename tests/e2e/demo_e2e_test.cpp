// The built demo played headless: with nobody at the keys it plays to its end in auto mode
// and takes the hill at the choice; a click on the other link takes the sea instead. Both
// runs go through the right-click menu on the way.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/shot.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::slurp;

// The value of one variable in a -dumpvars file ("" when absent).
std::string dumped(const fs::path& file, const std::string& name) {
  std::istringstream lines(slurp(file));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  }
  return {};
}

class DemoE2eTest : public ::testing::Test {
 protected:
  // Plays the built demo headless; returns the exit status.
  int play(const std::string& input, const std::string& options) {
    const fs::path demo = fs::path(VELMORA_BINARY_DIR) / "demo";
    const std::string inputFile = out_.write("input.txt", input);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + out_.str() +
                                "' '" VELMORA_EXE "' '" + demo.string() + "' -headless -input '" +
                                inputFile + "' " + options + " 2>'" +
                                (out_.path() / "err.txt").string() + "'";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  fs::path file(const std::string& name) const { return out_.path() / name; }

  test::TempFolder out_;
};

TEST_F(DemoE2eTest, EndsByItselfThroughItsMenuAndAClickOnTheChoiceLinkTakesTheOtherRoute) {
  // While the second page waits: a right click stops auto mode, a second one opens the
  // menu, and its "Auto mode" link starts auto mode again and closes it. Headless runs
  // repeat themselves, so both runs below meet the choice at the same frame.
  const std::string menu =
      "234 move 640 360\n235 down R\n236 up R\n245 down R\n246 up R\n"
      "255 dumpvars " +
      file("menu.txt").string() + "\n260 click 520 287\n270 dumpvars " + file("back.txt").string() +
      "\n";
  // Apart from that, nobody at the keys: the variables are looked at every ten frames.
  constexpr int kLook = 10;
  constexpr int kLooks = 60;
  std::string looks;
  for (int k = 0; k < kLooks; ++k) {
    looks +=
        std::to_string(k * kLook) + " dumpvars " + file("v" + std::to_string(k)).string() + "\n";
  }
  ASSERT_EQ(play(menu + looks, "-dumpvars '" + file("end.txt").string() + "'"), 0)
      << slurp(file("err.txt"));
  EXPECT_EQ(dumped(file("menu.txt"), "s.current_message_layer"), "menu");
  EXPECT_EQ(dumped(file("menu.txt"), "s.status.automode"), "0");
  EXPECT_EQ(dumped(file("back.txt"), "s.current_message_layer"), "msg");
  EXPECT_EQ(dumped(file("back.txt"), "s.status.automode"), "1");
  EXPECT_EQ(dumped(file("end.txt"), "f.route"), "hill");
  EXPECT_EQ(dumped(file("end.txt"), "f.visited"), "1");
  EXPECT_EQ(dumped(file("end.txt"), "t.step"), "7");
  int choice = -1;
  for (int k = 0; k < kLooks && choice < 0; ++k) {
    if (dumped(file("v" + std::to_string(k)), "f.choosing") == "1") choice = k * kLook;
  }
  ASSERT_GE(choice, 0) << "the choice never showed";

  // The same run with a click on the first link (the second line of the message window)
  // while the choice waits.
  const int click = choice + 5;
  ASSERT_EQ(play(menu + std::to_string(click) + " click 150 589\n" + std::to_string(click + 30) +
                     " dumpvars " + file("sea.txt").string() + "\n",
                 "-frames " + std::to_string(click + 40)),
            0)
      << slurp(file("err.txt"));
  EXPECT_EQ(dumped(file("sea.txt"), "f.route"), "sea");
}

}  // namespace
}  // namespace velmora
