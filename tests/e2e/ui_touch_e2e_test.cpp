// A headless game read by touch: a tap continues a click wait, a finger held still starts
// auto mode, which then continues the next one.
#include <string>

#include <gtest/gtest.h>

#include "e2e/shot.h"

namespace velmora::test {
namespace {

class UiTouchE2eTest : public HeadlessGame {};

TEST_F(UiTouchE2eTest, TapContinuesAndHoldStartsAutoMode) {
  game_.write("main.iet",
              "[automode allow=1][var name=f.a data=1][@]"
              "[var name=f.b data=1][@]"
              "[var name=f.c data=1][stop]\n");
  // Frame 30 is 500 ms after the tap; the hold goes down at frame 40 (1666 ms) and is
  // recognised once it has been down for more than a second (frame 101), two frames before auto
  // mode is on; lifting it afterwards does nothing more.
  ASSERT_EQ(run("3 touchdown 1 100 100\n"
                "4 touchup 1 100 100\n"
                "30 dumpvars " +
                    shot("tapped.txt") + "\n" +
                    "40 touchdown 2 50 50\n"
                    "105 dumpvars " +
                    shot("held.txt") + "\n" +
                    "110 touchup 2 50 50\n"
                    "190 dumpvars " +
                    shot("auto.txt") + "\n",
                200),
            0)
      << err();
  const std::string tapped = slurp(out_.path() / "tapped.txt");
  EXPECT_NE(tapped.find("f.b=1\n"), std::string::npos) << tapped;
  EXPECT_EQ(tapped.find("f.c="), std::string::npos) << tapped;
  const std::string held = slurp(out_.path() / "held.txt");
  EXPECT_NE(held.find("s.status.automode=1\n"), std::string::npos) << held;
  const std::string automatic = slurp(out_.path() / "auto.txt");
  EXPECT_NE(automatic.find("f.c=1\n"), std::string::npos) << automatic;
}

}  // namespace
}  // namespace velmora::test
