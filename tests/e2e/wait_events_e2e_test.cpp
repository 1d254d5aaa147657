// Games that wait for the reader, run headless by the built program with scripted input:
// clicks, keys and the wheel at waits, auto mode, both skips, hide mode, key and click
// handlers, the right-click routine and the window's close button. Variables are dumped
// at chosen frames.
#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/shot.h"
#include "render/blend.h"

namespace velmora {
namespace {

using test::nearRecentFrame;
using test::ramp;
using test::Shot;
using test::slurp;

// The red of a full-screen red layer over black at an alpha between 0 and 1.
std::tuple<double, double, double> redAt(double alpha) {
  BlendParams p;
  p.alpha = int(std::floor(alpha * 255 + 0.5));
  const uint32_t pixel = blendPixelOpaque(0xFF000000u, 0xFFFF0000u, p);
  return {double((pixel >> 16) & 0xFF), 0.0, 0.0};
}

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

TEST_F(WaitEventsE2eTest, WaitWithInputTwoIsSkippedWhileSkipping) {
  // Shift starts command skip at the click wait; the skip passes the input 2 wait and stops
  // at the timed one, which only its time ends.
  game_.write("main.iet",
              "[skip unread=1]\n[@]\n[wait time=5000 input=2]\n[var name=f.passed data=1]\n"
              "[wait time=5000]\n[var name=f.waited data=1]\n[stop]\n");
  ASSERT_EQ(run("3 key 16\n" + dumpAt(3, "a.txt") + dumpAt(20, "b.txt"), 21), 0) << err();
  EXPECT_EQ(pick("a.txt", {"f.passed", "s.status.commandskip"}), "s.status.commandskip=1\n");
  EXPECT_EQ(pick("b.txt", {"f.passed", "f.waited", "s.status.commandskip"}),
            "f.passed=1\ns.status.commandskip=1\n");
}

TEST_F(WaitEventsE2eTest, AutoModeWaitsItsDelayPerPage) {
  game_.write("main.iet",
              "[var name=s.automodewait data=200]\n[automode]\n*top\n[var name=f.n data=$f.n+1]\n"
              "[@]\n[jump label=top]\n");
  // A (65) starts auto mode at frame 3. The next update (frame 4, 1,066 ms) starts the
  // delay; it ends on the first frame past 1,266 ms, frame 17 (1,283). That page's delay
  // starts on frame 18 (1,300) and ends on frame 31 (1,516). The click at frame 40 stops
  // auto mode and does not also end the wait.
  ASSERT_EQ(run("3 key 65\n" + dumpAt(16, "16.txt") + dumpAt(17, "17.txt") + dumpAt(30, "30.txt") +
                    dumpAt(31, "31.txt") + "40 click 5 5\n" + dumpAt(60, "60.txt"),
                61),
            0)
      << err();
  const struct {
    const char* dump;
    const char* vars;
  } expected[] = {
      {"16.txt", "f.n=1\ns.status.automode=1\n"}, {"17.txt", "f.n=2\ns.status.automode=1\n"},
      {"30.txt", "f.n=2\ns.status.automode=1\n"}, {"31.txt", "f.n=3\ns.status.automode=1\n"},
      {"60.txt", "f.n=3\ns.status.automode=0\n"},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(pick(e.dump, {"f.n", "s.status.automode"}), e.vars) << e.dump;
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

TEST_F(WaitEventsE2eTest, HideModeFadesOutAndBack) {
  game_.write("main.iet",
              "[lyc id=a width=320 height=240 color=ff0000]\n[flip]\n[hide window=a]\n[@]\n"
              "[var name=f.after data=1]\n[stop]\n");
  // Space hides at frame 3 and Enter (role 4) shows again at frame 80. Each fade is a
  // 1,000 ms tween that starts counting at its first update, the frame after the key.
  ASSERT_EQ(run("3 key 32\n33 shot " + shot("half.png") + "\n75 shot " + shot("hidden.png") +
                    "\n80 key 13\n110 shot " + shot("back.png") + "\n" + dumpAt(150, "end.txt"),
                151),
            0)
      << err();
  const struct {
    const char* shot;
    int frame;
    double start;
    bool showing;
  } fades[] = {
      {"half.png", 33, test::frameTime(4), false},
      {"hidden.png", 75, test::frameTime(4), false},
      {"back.png", 110, test::frameTime(81), true},
  };
  for (const auto& f : fades) {
    const Shot s(shot(f.shot));
    ASSERT_TRUE(s.ok()) << f.shot;
    EXPECT_TRUE(nearRecentFrame(s.at(5, 5), f.frame, [&](int k) {
      const double t = ramp(k, f.start, 1000);
      return redAt(f.showing ? t : 1 - t);
    })) << f.shot;
  }
  // The Enter that showed the layers again did not also end the click wait.
  EXPECT_EQ(pick("end.txt", {"f.after"}), "");
}

TEST_F(WaitEventsE2eTest, KeyHandlersFireOnPressAndWhileRepeating) {
  // Enter calls a label once per press. Space and Up repeat: Space's routine runs off the
  // end of its file, which returns within the update, so the handler fires again at once;
  // Up's routine ends with return, a tag that leaves the context waiting, which ends
  // that update, so Up fires every other update.
  game_.write("main.iet",
              "[setonpush key=13 label=*enter call=1]\n"
              "[setonpush key=32 keyrepeat=1 file=space.iet call=1]\n"
              "[setonpush key=38 keyrepeat=1 label=*up call=1]\n*wait\n[@]\n[jump label=wait]\n"
              "*enter\n[var name=f.enter data=$f.enter+1]\n[return]\n"
              "*up\n[var name=f.up data=$f.up+1]\n[return]\n");
  game_.write("space.iet", "[var name=f.space data=$f.space+1]\n");
  // Each repeating key is held for 40 frames from frame 100 (2,666 ms) or 150 (3,500 ms): the
  // press fires, then the key repeats on every frame past the 500 ms repeat delay, frames
  // 131-139 and 181-189; Up's handler runs on 181, 183, 185, 187 and 189.
  ASSERT_EQ(run("5 keydown 13\n65 keyup 13\n100 keydown 32\n140 keyup 32\n150 keydown 38\n"
                "190 keyup 38\n" +
                    dumpAt(200, "a.txt"),
                201),
            0)
      << err();
  EXPECT_EQ(pick("a.txt", {"f.enter", "f.space", "f.up"}), "f.enter=1\nf.space=10\nf.up=6\n");
}

TEST_F(WaitEventsE2eTest, ClickHandlersOnOverlappingLayers) {
  // a covers (0, 0)-(99, 99) and b (50, 50)-(149, 149). The update walks the layers in name
  // order, so at (75, 75) a's handler fires first and takes the click, unless b lets it
  // through; (120, 120) is b's alone and (40, 40) a's.
  for (const bool penetration : {false, true}) {
    game_.write("main.iet",
                std::string("[lyc id=a width=100 height=100 color=ff0000]\n"
                            "[lyc id=b width=100 height=100 color=00ff00]\n"
                            "[lyprop id=b left=50 top=50]\n[flip]\n"
                            "[setonclick id=a label=*a call=1]\n[setonclick id=b label=*b call=1") +
                    (penetration ? " penetration=1" : "") +
                    "]\n[stop]\n*a\n[var name=f.a data=$f.a+1]\n[return]\n"
                    "*b\n[var name=f.b data=$f.b+1]\n[return]\n");
    ASSERT_EQ(run("5 move 75 75\n6 click 75 75\n" + dumpAt(8, "a.txt") + "10 click 120 120\n" +
                      dumpAt(12, "b.txt") + "14 click 40 40\n" + dumpAt(16, "c.txt"),
                  17),
              0)
        << err();
    EXPECT_EQ(pick("a.txt", {"f.a", "f.b"}), penetration ? "f.a=1\nf.b=1\n" : "f.a=1\n");
    EXPECT_EQ(pick("b.txt", {"f.a", "f.b"}), penetration ? "f.a=1\nf.b=2\n" : "f.a=1\nf.b=1\n");
    EXPECT_EQ(pick("c.txt", {"f.a", "f.b"}), penetration ? "f.a=2\nf.b=2\n" : "f.a=2\nf.b=1\n");
  }
}

TEST_F(WaitEventsE2eTest, ALayerMovedAfterItWasShownTakesClicksWhereItIsDrawn) {
  // The layer takes clicks at the origin first; then the whole tree moves by (50, 50).
  game_.write("main.iet",
              "[lyc id=b width=100 height=100 color=00ff00]\n[flip]\n"
              "[setonclick id=b label=*b call=1]\n[wait time=100]\n"
              "[lyprop id=! left=50 top=50]\n[flip]\n[stop]\n"
              "*b\n[var name=f.b data=$f.b+1]\n[return]\n");
  ASSERT_EQ(run("20 click 20 20\n" + dumpAt(22, "a.txt") + "24 click 120 120\n" +
                    dumpAt(26, "b.txt") + "28 click 160 160\n" + dumpAt(30, "c.txt"),
                31),
            0)
      << err();
  EXPECT_EQ(pick("a.txt", {"f.b"}), "");
  EXPECT_EQ(pick("b.txt", {"f.b"}), "f.b=1\n");
  EXPECT_EQ(pick("c.txt", {"f.b"}), "f.b=1\n");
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

TEST_F(WaitEventsE2eTest, RightClickRoutineOpensAndLeaves) {
  game_.write("main.iet", "[rclick]\n[@]\n[var name=f.after data=1]\n[stop]\n");
  game_.write("rclick.iet",
              "[var name=f.opened data=$f.opened+1]\n[stop]\n"
              "*leave\n[var name=f.left data=1]\n[return]\n");
  // The buttons count only over the window, hence the move. The right button opens the
  // routine, Esc leaves it through *leave back to the click wait, and a click goes on.
  ASSERT_EQ(run("4 move 10 10\n5 down R\n6 up R\n" + dumpAt(10, "open.txt") + "15 key 27\n" +
                    dumpAt(20, "left.txt") + "25 click 1 1\n" + dumpAt(30, "end.txt"),
                31),
            0)
      << err();
  EXPECT_EQ(pick("open.txt", {"f.after", "f.left", "f.opened"}), "f.opened=1\n");
  EXPECT_EQ(pick("left.txt", {"f.after", "f.left", "f.opened"}), "f.left=1\nf.opened=1\n");
  EXPECT_EQ(pick("end.txt", {"f.after", "f.left", "f.opened"}),
            "f.after=1\nf.left=1\nf.opened=1\n");
}

}  // namespace

}  // namespace velmora
