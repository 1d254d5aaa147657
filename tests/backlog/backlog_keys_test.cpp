// Backlog mode in the built program, driven by the wheel and the arrow keys through the
// default key configuration: the page shown is read from screenshots, where every box-font
// character of the page is a 20-pixel red cell on its line.
#include <string>

#include <gtest/gtest.h>

#include "e2e/shot.h"
#include "text/text_layer_fixture.h"

namespace velmora::test {
namespace {

class BacklogKeysTest : public HeadlessGame {
 protected:
  // Characters on the first line of the text area (10, 20): red cells across row 40.
  int charsShown(const std::string& name) {
    const Shot shot(this->shot(name));
    EXPECT_TRUE(shot.ok()) << name;
    if (!shot.ok()) return -1;
    int red = 0;
    for (int x = 0; x < shot.width(); ++x) red += near(shot.at(x, 40), 255, 0, 0) ? 1 : 0;
    return red / 20;
  }
};

TEST_F(BacklogKeysTest, WheelAndArrowKeysTurnThePagesAndTheNewestClosesIt) {
  game_.write("box_20.rft", boxFont(kCharsetUtf8, 20));
  game_.write("box_10.rft", boxFont(kCharsetUtf8, 10));
  game_.write("main.iet",
              "[fontdefault face=box rubyface=box size=20 rubysize=10 anchorcenter=0 left=10 "
              "top=20 width=200 height=200 color=ff0000][chgmsg id=msg]\n"
              "[backlog]あ[rp]いい[rp]ううう[rp][@]\n[var name=f.done data=1]\n[stop]\n");
  struct Step {
    const char* input;
    int chars;  // on the page shown afterwards
  };
  const Step steps[] = {
      {"wheel up", 3},    // opens on the newest page
      {"wheel up", 2},    // older
      {"key 38", 1},      // Up: older, the oldest
      {"key 38", 1},      // nothing older
      {"wheel down", 2},  // newer
      {"key 40", 3},      // Down: newer, the newest
      {"wheel down", 0},  // past the newest: closed
  };
  std::string input;
  int frame = 5;
  for (const Step& step : steps) {
    input += std::to_string(frame) + " " + step.input + "\n";
    input += std::to_string(frame + 3) + " shot " + shot(std::to_string(frame) + ".png") + "\n";
    frame += 6;
  }
  const int end = frame;
  input += std::to_string(end) + " click 300 200\n" + std::to_string(end + 3) + " dumpvars " +
           shot("vars.txt") + "\n";
  ASSERT_EQ(run(input, end + 5), 0) << err();
  frame = 5;
  for (const Step& step : steps) {
    EXPECT_EQ(charsShown(std::to_string(frame) + ".png"), step.chars)
        << step.input << " @" << frame;
    frame += 6;
  }
  // Closed, the game waits as before: the click goes on.
  EXPECT_NE(slurp(shot("vars.txt")).find("f.done=1\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
