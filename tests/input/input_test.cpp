/*
 * Exercises CInput against FakeInputDevices or against no devices at all. It covers key polling
 * with repeat, the window and pointer gates on answers, pointer mapping, wheel notches, queued
 * injected keys, touch blocking, index range checks and the current-input registry. Each test sets
 * device fields, calls update with a frame time and reads the answers. As the expected values
 * show, key states are 0 up, 1 pressed, 2 held, 3 once repeat has begun, and 4 released.
 */
#include "input/input.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/fake_input_devices.h"

namespace velmora {
namespace {

using test::FakeInputDevices;

// The four queries of one key as a word: P push, D down, E down edge, U up edge.
std::string answers(CInputBase& input, int key) {
  // The order is fixed so that each expectation reads as a four-letter word.
  std::string out;
  out += input.isPush(key) ? 'P' : '-';
  out += input.isDown(key) ? 'D' : '-';
  out += input.isDownEdge(key) ? 'E' : '-';
  out += input.isUpEdge(key) ? 'U' : '-';
  return out;
}

// After the repeat phase, the release at 1100 gives state 4 with an up edge for one frame and then
// 0; the press at 1134 starts over at state 1.
TEST(Input, PolledKeyRepeatsPastTheDelayAndReleases) {
  FakeInputDevices devices;
  CInput input(&devices);
  input.setRepeatDelay(50);
  // Frame times and whether Enter is held; push is true on the press, then only once the
  // key has been held longer than the delay (51 ms, not 50).
  struct Frame {
    uint32_t now;
    bool held;
    const char* answers;
    int32_t state;
  };
  const Frame frames[] = {
      {1000, false, "----", 0}, {1017, true, "PDE-", 1},  {1034, true, "-D--", 2},
      {1050, true, "-D--", 2},  {1067, true, "-D--", 2},  {1068, true, "PD--", 3},
      {1084, true, "PD--", 3},  {1100, false, "---U", 4}, {1117, false, "----", 0},
      {1134, true, "PDE-", 1},
  };
  for (const Frame& f : frames) {
    // keys[13] is Enter in the polled table.
    devices.keys[13] = f.held ? 1 : 0;
    input.update(f.now);
    EXPECT_EQ(answers(input, 13), f.answers) << "at " << f.now;
    EXPECT_EQ(input.keyState(13), f.state) << "at " << f.now;
  }
}

// Behind other windows every query is false but the state still advances, and the pointer reads as
// (-1, -1), outside the window.
TEST(Input, WindowBehindAnswersNothingAndLosesThePointer) {
  FakeInputDevices devices;
  CInput input(&devices);
  devices.keys[13] = 1;
  devices.keys[1] = 1;
  devices.pointerX = 10;
  devices.pointerY = 20;
  devices.inFront = false;
  input.update(1000);
  for (int key : {1, 13}) EXPECT_EQ(answers(input, key), "----") << key;
  EXPECT_EQ(input.keyState(13), CInputBase::kStatePressed);  // still tracked
  EXPECT_EQ(input.getPointer(), TPoint<float>(-1.0f, -1.0f));
  EXPECT_EQ(input.getPointerPixel(), TPoint<int>(-1, -1));
  EXPECT_FALSE(input.isPointerInWindow());
}

// Mouse buttons 1 and 2 are polled but answer nothing while the pointer lies outside the 640x480
// client area; x = 641 is outside, while 640 and 480 are inside.
TEST(Input, MouseButtonsAnswerOnlyWithThePointerInTheWindow) {
  FakeInputDevices devices;
  CInput input(&devices);
  devices.keys[1] = 1;
  devices.keys[2] = 1;
  devices.pointerX = 641;  // one past the right edge
  devices.pointerY = 100;
  input.update(1000);
  EXPECT_EQ(answers(input, 1), "----");
  EXPECT_EQ(answers(input, 2), "----");
  EXPECT_EQ(input.keyState(1), CInputBase::kStatePressed);
  // The right and bottom edges belong to the window.
  devices.pointerX = 640;
  devices.pointerY = 480;
  input.update(1017);
  // At 1017 the button is held rather than newly pressed, so there is no push or edge.
  EXPECT_EQ(answers(input, 1), "-D--");
}

TEST(Input, SwappedButtonsPollTheOtherButton) {
  FakeInputDevices devices;
  devices.swapped = true;
  CInput input(&devices);
  EXPECT_TRUE(input.buttonsSwapped());
  devices.keys[2] = 1;  // the physical right button is the left one for the reader
  input.update(1000);
  EXPECT_TRUE(input.isDownEdge(1));
  EXPECT_FALSE(input.isDown(2));
}

// The logical pointer is (pixel - offset) * scale: (180 - 80) * 0.5 = 50 and 60 * 0.5 = 30.
TEST(Input, PointerIsMappedAndReadOncePerFrame) {
  FakeInputDevices devices;
  CInput input(&devices);
  input.setScale(0.5f);
  input.setOffset(80.0f, 0.0f);
  devices.pointerX = 180;
  devices.pointerY = 60;
  input.update(1000);
  EXPECT_EQ(input.getPointer(), TPoint<float>(50.0f, 30.0f));
  EXPECT_EQ(input.getPointerPixel(), TPoint<int>(180, 60));
  // The 1x1 rect at (50, 30) contains the point; a rect starting at x = 51 does not.
  EXPECT_TRUE(input.isPointerInRect(TRect<float>(50.0f, 30.0f, 1.0f, 1.0f)));
  EXPECT_FALSE(input.isPointerInRect(TRect<float>(51.0f, 30.0f, 10.0f, 10.0f)));
  devices.pointerX = 0;
  EXPECT_EQ(input.getPointerPixel(), TPoint<int>(180, 60)) << "read again in the same frame";
  // Only the update read the device; getPointerPixel answers from the cached value.
  EXPECT_EQ(devices.pointerReads, 1);
  input.update(1017);
  EXPECT_EQ(input.getPointerPixel(), TPoint<int>(0, 60));
}

// wheel(1) presses key 136 and wheel(-1) presses key 137. The notch stays until a down, edge or
// push query takes it.
TEST(Input, WheelNotchIsTakenByTheFirstDownQuery) {
  FakeInputDevices devices;
  CInput input(&devices);
  input.wheel(1);
  input.update(1000);  // updates never advance the wheel keys
  input.update(1017);
  EXPECT_FALSE(input.isUpEdge(136));
  EXPECT_EQ(input.keyState(136), CInputBase::kStatePressed) << "an up query leaves it";
  EXPECT_TRUE(input.isDownEdge(136));
  EXPECT_FALSE(input.isDown(136));
  input.wheel(-1);
  EXPECT_TRUE(input.isPush(137));
  EXPECT_FALSE(input.isPush(137));
  // Two notches in one turn are ignored, as are other deltas.
  for (int delta : {2, -2, 0, 120}) input.wheel(delta);
  EXPECT_FALSE(input.isDown(136));
  EXPECT_FALSE(input.isDown(137));
  input.wheel(1);
  // resetKeys drops a pending notch.
  input.resetKeys();
  EXPECT_FALSE(input.isDown(136));
}

// Each update takes one queued injected state, and while the queue holds states the polled button
// is not read. Decide fires on the released state.
TEST(Input, InjectedKeysDecideOnTheReleaseAndBlockPolling) {
  FakeInputDevices devices;
  CInput input(&devices);
  input.keyEvent(1, true);
  input.keyEvent(1, false);
  // Queued: pressed, released, up; the polled (up) button must not override them.
  std::vector<std::string> seen;
  // Four frames, 17 ms apart: 1000, 1017, 1034 and 1051.
  for (uint32_t now = 1000; now < 1068; now += 17) {
    input.update(now);
    seen.push_back(answers(input, 1) + (input.isDecide(1) ? "+" : ""));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"PDE-", "---U+", "----", "----"}));
  // A polled key decides on the press.
  devices.keys[13] = 1;
  input.update(1068);
  EXPECT_TRUE(input.isDecide(13));
}

// Repeating a press, or sending a release alone, queues nothing new. A tap queues a press and a
// release, and clearKey drops the queue. Once the queue is empty, pressed settles to held and
// released settles to up.
TEST(Input, KeyEventsQueueOnlyChanges) {
  struct Case {
    const char* name;
    std::vector<int> ops;  // 1 down, 0 up, 2 tap, 3 clear
    std::vector<int32_t> states;
  };
  const Case cases[] = {
      {"down", {1}, {1, 2, 2}},          {"down twice", {1, 1}, {1, 2, 2}},
      {"down up", {1, 0}, {1, 4, 0}},    {"up alone", {0}, {0, 0, 0}},
      {"tap", {2}, {1, 4, 0}},           {"tap tap", {2, 2}, {1, 4, 1, 4, 0}},
      {"down clear", {1, 3}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // With nullptr devices, only injected keys change state.
    CInput input(nullptr);
    for (int op : c.ops) {
      if (op == 2) {
        input.tap(32);
      } else if (op == 3) {
        input.clearKey(32);
      } else {
        input.keyEvent(32, op == 1);
      }
    }
    std::vector<int32_t> states;
    for (std::size_t i = 0; i < c.states.size(); ++i) {
      input.update(1000 + 17 * static_cast<uint32_t>(i));
      states.push_back(input.keyState(32));
    }
    EXPECT_EQ(states, c.states) << c.name;
  }
}

class FakeTouch final : public ITouchCount {
 public:
  int touchCount() const override { return count; }
  int count = 0;
};

// While touchCount is above zero, button 1 is not polled; once it is zero the button is read again
// and shows a fresh press.
TEST(Input, TouchContactsKeepTheLeftButtonFromBeingPolled) {
  FakeInputDevices devices;
  FakeTouch touch;
  CInput input(&devices);
  input.setTouchDevice(&touch);
  touch.count = 1;
  devices.keys[1] = 1;
  input.update(1000);
  EXPECT_FALSE(input.isDown(1));
  touch.count = 0;
  input.update(1017);
  EXPECT_TRUE(input.isDownEdge(1));
}

// Valid indexes run from 0 to 319. Outside that range every query is false and injection calls are
// ignored.
TEST(Input, IndexesOutsideTheTableAnswerFalse) {
  FakeInputDevices devices;
  CInput input(&devices);
  std::fill(std::begin(devices.keys), std::end(devices.keys), uint8_t{1});
  input.update(1000);
  for (int key : {-1, 320, 1000, -320}) {
    EXPECT_EQ(answers(input, key), "----") << key;
    EXPECT_FALSE(input.isDecide(key)) << key;
  }
  input.keyEvent(-5, true);
  input.tap(400);
  input.clearKey(256);
  EXPECT_EQ(input.keyState(400), 0);
}

// With no devices, a pointer set by hand counts as inside the window and is used unscaled.
TEST(Input, WithoutDevicesOnlyInjectedKeysMove) {
  CInput input(nullptr);
  input.setPointer(TPoint<int>(7, 9));
  input.keyEvent(65, true);
  input.update(1000);
  EXPECT_TRUE(input.isDownEdge(65));
  EXPECT_TRUE(input.isPointerInWindow());
  EXPECT_EQ(input.getPointer(), TPoint<float>(7.0f, 9.0f));
}

// The first CInput constructed becomes currentInput, and destroying both leaves none.
TEST(Input, FirstInputIsTheCurrentOneUntilDestroyed) {
  ASSERT_EQ(currentInput(), nullptr);
  {
    CInput first(nullptr);
    CInput second(nullptr);
    EXPECT_EQ(currentInput(), &first);
  }
  EXPECT_EQ(currentInput(), nullptr);
}

}  // namespace
}  // namespace velmora
