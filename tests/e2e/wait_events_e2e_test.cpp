// Games that wait for the reader, run headless by the built program with scripted input:
// clicks, keys and the wheel at waits, both skips and the window's close button.
// Variables are dumped at chosen frames.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/shot.h"

namespace velmora {
namespace {

using test::slurp;

class WaitEventsE2eTest : public test::HeadlessGame {
 protected:
  // The "f." lines of the variables dumped as `name` by the input script.
  std::string dumped(const std::string& name) const {
    std::istringstream in(slurp(out_.path() / name));
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
      if (line.rfind("f.", 0) == 0 || line.rfind("s.status.", 0) == 0 ||
          line.rfind("s.clickskip", 0) == 0) {
        out += line + "\n";
      }
    }
    return out;
  }
  std::string dumpAt(int frame, const std::string& name) const {
    return std::to_string(frame) + " dumpvars " + shot(name) + "\n";
  }
  // Only the named variables of a dump, "name=value" lines in dump order.
  std::string pick(const std::string& name, const std::vector<std::string>& names) const {
    std::istringstream in(dumped(name));
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
      for (const std::string& wanted : names) {
        if (line.rfind(wanted + "=", 0) == 0) out += line + "\n";
      }
    }
    return out;
  }
};

TEST_F(WaitEventsE2eTest, ClicksKeysAndTimesEndWaits) {
  // Each game ends its wait with f.after; the dump at frame 10 and the one at frame 40
  // (1,166 and 1,666 ms) say whether it had ended by then.
  const struct {
    const char* wait;
    const char* input;
    const char* at10;
    const char* at40;
  } cases[] = {
      {"[@]", "", "", ""},
      {"[@]", "5 click 10 10\n", "f.after=1\n", "f.after=1\n"},
      {"[@]", "5 key 13\n", "f.after=1\n", "f.after=1\n"},      // Enter
      {"[@]", "5 wheel down\n", "f.after=1\n", "f.after=1\n"},  // a wheel notch
      {"[@]", "5 key 32\n", "", ""},                            // Space does not proceed
      {"[wait time=500 input=1]", "5 click 10 10\n", "f.after=1\n", "f.after=1\n"},
      {"[wait time=500 input=1]", "", "", "f.after=1\n"},
      {"[wait time=500]", "5 click 10 10\n", "", "f.after=1\n"},  // input 0 ignores clicks
      {"[wait time=500 input=2]", "5 click 10 10\n", "", "f.after=1\n"},
  };
  for (const auto& c : cases) {
    game_.write("main.iet", std::string(c.wait) + "\n[var name=f.after data=1]\n[stop]\n");
    ASSERT_EQ(run(std::string(c.input) + dumpAt(10, "a.txt") + dumpAt(40, "b.txt"), 41), 0)
        << err();
    EXPECT_EQ(pick("a.txt", {"f.after"}), c.at10) << c.wait << " " << c.input;
    EXPECT_EQ(pick("b.txt", {"f.after"}), c.at40) << c.wait << " " << c.input;
  }
}

TEST_F(WaitEventsE2eTest, CommandSkipStopsAtUnreadTextUnlessToldOtherwise) {
  const char* scenario =
      "*loop\n[var name=f.n data=$f.n+1]\n[@]\n[if estimate=$f.n<3]\n[jump label=loop]\n[/if]\n"
      "[var name=f.new data=1]\n[@]\n[var name=f.end data=1]\n[stop]\n";
  for (const bool unread : {false, true}) {
    game_.write("main.iet", std::string(unread ? "[skip unread=1]\n" : "") + scenario);
    ASSERT_EQ(run("3 click 1 1\n6 key 16\n" + dumpAt(30, "a.txt"), 31), 0) << err();
    EXPECT_EQ(pick("a.txt", {"f.end", "f.n", "f.new", "s.status.commandskip"}),
              unread ? "f.end=1\nf.n=3\nf.new=1\ns.status.commandskip=1\n"
                     : "f.n=3\nf.new=1\ns.status.commandskip=0\n")
        << unread;
  }
}

TEST_F(WaitEventsE2eTest, ControlSkipWhileCtrlIsHeld) {
  game_.write("main.iet", "*top\n[var name=f.n data=$f.n+1]\n[@]\n[jump label=top]\n");
  // Held from frame 5 to frame 9: one page per frame, no more once released.
  ASSERT_EQ(
      run("5 keydown 17\n" + dumpAt(7, "held.txt") + "10 keyup 17\n" + dumpAt(20, "a.txt"), 21), 0)
      << err();
  EXPECT_EQ(pick("held.txt", {"s.status.controlskip"}), "s.status.controlskip=1\n");
  EXPECT_EQ(pick("a.txt", {"f.n", "s.status.controlskip"}), "f.n=6\ns.status.controlskip=0\n");
}

TEST_F(WaitEventsE2eTest, WindowCloseWithAndWithoutAHandler) {
  game_.write("main.iet", "[@]\n");
  ASSERT_EQ(run("5 close\n" + dumpAt(20, "a.txt"), 30), 0) << err();
  // The window closed: the run ended before the dump.
  EXPECT_EQ(slurp(out_.path() / "a.txt"), "");
  game_.write("main.iet",
              "[setonwindowbutton button=0 label=*closing]\n[@]\n"
              "*closing\n[var name=f.closing data=$s.status.windowbutton]\n[stop]\n");
  ASSERT_EQ(run("5 close\n" + dumpAt(20, "b.txt"), 30), 0) << err();
  EXPECT_EQ(pick("b.txt", {"f.closing"}), "f.closing=0\n");
}

TEST_F(WaitEventsE2eTest, ClickHandlerHeldDuringATransition) {
  game_.write("main.iet",
              "[lyc id=a width=320 height=240 color=ff0000]\n[flip]\n"
              "[setonclick id=a label=*clicked]\n"
              "[lyc id=b width=10 height=10 color=00ff00]\n[trans type=1 time=1000 input=0]\n"
              "[var name=f.after data=1]\n[stop]\n"
              "*clicked\n[var name=f.clicked data=1]\n[var name=f.order data=$f.after]\n[stop]\n");
  ASSERT_EQ(run("10 click 100 100\n" + dumpAt(30, "during.txt") + dumpAt(90, "after.txt"), 91), 0)
      << err();
  EXPECT_EQ(pick("during.txt", {"f.after", "f.clicked"}), "");
  // The handler jumped as the transition ended, before the tag after trans.
  // Reading f.after in the handler defines it as 0; it was never set to 1.
  EXPECT_EQ(pick("after.txt", {"f.after", "f.clicked", "f.order"}),
            "f.after=0\nf.clicked=1\nf.order=0\n");
}

}  // namespace

}  // namespace velmora
