/*
 * Drives CMultiTouchBase through scripted contacts and checks the gesture callbacks it makes, then
 * checks CVelmoraTouch, which turns those gestures into key states of a CInput. A finger counts
 * towards the same touch when it comes down soon after the previous one: 499 ms later joins, 600
 * ms does not. Hold, finger limit and flick sensitivity are set before a case is played. Key
 * states are read as one digit per frame: 1 on the press frame, 2 while held, 4 on the release
 * frame and 0 otherwise, as the expected strings show.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/input.h"
#include "input/touch_input.h"
#include "platform/platform.h"

namespace velmora {
namespace {

// Writes every gesture down as a word: "down1", "hold", "move", "up2", "flick1".
class RecordingTouch final : public CMultiTouchBase {
 public:
  // Every callback in the order it came, written as a word.
  std::vector<std::string> calls;

 protected:
  void onTouchDown(int32_t fingers) override { calls.push_back("down" + std::to_string(fingers)); }
  void onTouchHold() override { calls.push_back("hold"); }
  void onTouchMove() override { calls.push_back("move"); }
  void onTouchUp(int32_t fingers) override { calls.push_back("up" + std::to_string(fingers)); }
  // Direction numbers as the cases show them: 0 up, 1 right, 2 down, 3 left; the end point is not
  // recorded.
  void onFlick(int direction, const TPoint<int>&) override {
    calls.push_back("flick" + std::to_string(direction));
  }
};

// One step of a touch script: d down, m move, u up, t update (frame), at a time in ms.
struct Step {
  // 'd', 'm' or 'u'; any other character is a frame update at time, with id and point unused.
  char what;
  int32_t id;
  int x;
  int y;
  uint32_t time;
};

// Replays the steps in order through the public entry points only, so every callback seen is one
// the base class decided on itself.
void play(CMultiTouchBase& touch, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    const TPoint<int> p(s.x, s.y);
    switch (s.what) {
      case 'd':
        touch.touchDown(s.id, p, s.time);
        break;
      case 'm':
        touch.touchMove(s.id, p, s.time);
        break;
      case 'u':
        touch.touchUp(s.id, p, s.time);
        break;
      default:
        touch.update(s.time);
        break;
    }
  }
}

TEST(Touch, Gestures) {
  struct Case {
    const char* name;
    bool hold;
    int32_t fingerLimit;
    int32_t sensitivity;
    std::vector<Step> steps;
    std::vector<std::string> calls;
  };
  // The cases pin down these rules: a multi-finger touch reports one up, with its finger count,
  // when its first finger lifts, and the other lifts are silent; with a finger limit of 1 a second
  // finger starts a new one-finger touch; a flick needs more than the sensitivity along the longer
  // axis (41 px against 40 flicks, 40 does not) and a prompt release (500 ms after the down still
  // flicks, 600 ms does not); a hold needs more than 1000 ms with the finger within 10 px on each
  // axis, so (60,40) from (50,50) holds while x=61 does not.
  const Case cases[] = {
      {"tap", false, -1, 40, {{'d', 1, 10, 10, 1000}, {'u', 1, 10, 10, 1100}}, {"down1", "up1"}},
      {"two fingers together",
       false,
       -1,
       40,
       {{'d', 1, 10, 10, 1000},
        {'d', 2, 50, 10, 1499},
        {'u', 1, 10, 10, 1600},
        {'u', 2, 0, 0, 1700}},
       {"down1", "down2", "up2"}},
      {"three fingers",
       false,
       -1,
       40,
       {{'d', 1, 0, 0, 1000},
        {'d', 2, 0, 0, 1200},
        {'d', 3, 0, 0, 1400},
        {'u', 3, 0, 0, 1500},
        {'u', 2, 0, 0, 1500},
        {'u', 1, 0, 0, 1500}},
       {"down1", "down2", "down3", "up3"}},
      // Measured from the previous finger, not the first: 1000, 1400, 1800 are three.
      {"three fingers in a chain",
       false,
       -1,
       40,
       {{'d', 1, 0, 0, 1000}, {'d', 2, 0, 0, 1400}, {'d', 3, 0, 0, 1800}, {'u', 1, 0, 0, 1900}},
       {"down1", "down2", "down3"}},
      {"second finger too late",
       false,
       -1,
       40,
       {{'d', 1, 10, 10, 1000}, {'d', 2, 50, 10, 1600}, {'u', 2, 0, 0, 1700}, {'u', 1, 0, 0, 1800}},
       {"down1", "up1"}},
      {"finger limit 1 keeps the second finger out",
       false,
       1,
       40,
       {{'d', 1, 10, 10, 1000}, {'d', 2, 50, 10, 1100}, {'u', 1, 10, 10, 1200}},
       {"down1", "down1", "up1"}},
      {"move of one finger",
       false,
       -1,
       40,
       {{'d', 1, 10, 10, 1000}, {'m', 1, 12, 12, 2000}, {'u', 1, 12, 12, 2100}},
       {"down1", "move", "up1"}},
      {"moves of two fingers are not reported",
       false,
       -1,
       40,
       {{'d', 1, 10, 10, 1000}, {'d', 2, 0, 0, 1100}, {'m', 1, 90, 90, 1200}},
       {"down1", "down2"}},
      {"flick right 41 px",
       false,
       -1,
       40,
       {{'d', 1, 100, 100, 1000}, {'m', 1, 141, 100, 1100}, {'u', 1, 141, 100, 1200}},
       {"down1", "move", "flick1"}},
      {"flick left",
       false,
       -1,
       40,
       {{'d', 1, 100, 100, 1000}, {'m', 1, 59, 110, 1100}, {'u', 1, 0, 0, 1500}},
       {"down1", "move", "flick3"}},
      {"flick up",
       false,
       -1,
       40,
       {{'d', 1, 100, 100, 1000}, {'m', 1, 90, 59, 1100}, {'u', 1, 0, 0, 1200}},
       {"down1", "move", "flick0"}},
      {"flick down",
       false,
       -1,
       40,
       {{'d', 1, 100, 100, 1000}, {'m', 1, 100, 141, 1100}, {'u', 1, 0, 0, 1200}},
       {"down1", "move", "flick2"}},
      {"exactly the sensitivity is no flick",
       false,
       -1,
       40,
       {{'d', 1, 100, 100, 1000}, {'m', 1, 140, 100, 1100}, {'u', 1, 0, 0, 1200}},
       {"down1", "move", "up1"}},
      {"the same swipe after 600 ms is a release",
       false,
       -1,
       40,
       {{'d', 1, 100, 100, 1000}, {'m', 1, 141, 100, 1100}, {'u', 1, 141, 100, 1600}},
       {"down1", "move", "up1"}},
      {"sensitivity -1 turns flicks off",
       false,
       -1,
       -1,
       {{'d', 1, 100, 100, 1000}, {'m', 1, 300, 100, 1100}, {'u', 1, 0, 0, 1200}},
       {"down1", "move", "up1"}},
      {"lower sensitivity",
       false,
       -1,
       5,
       {{'d', 1, 100, 100, 1000}, {'m', 1, 100, 94, 1100}, {'u', 1, 0, 0, 1200}},
       {"down1", "move", "flick0"}},
      {"no flick from a two-finger touch",
       false,
       -1,
       40,
       {{'d', 1, 100, 100, 1000},
        {'d', 2, 0, 0, 1010},
        {'u', 2, 0, 0, 1020},
        {'m', 1, 200, 100, 1030},
        {'u', 1, 0, 0, 1040}},
       {"down1", "down2", "move", "up2"}},
      {"hold after more than a second",
       true,
       -1,
       40,
       {{'d', 1, 50, 50, 1000},
        {'m', 1, 60, 40, 1200},
        {'m', 1, 55, 45, 1300},
        {'t', 0, 0, 0, 2000},
        {'t', 0, 0, 0, 2001},
        {'t', 0, 0, 0, 2100},
        {'u', 1, 55, 45, 2200}},
       {"down1", "move", "move", "hold"}},
      {"hold off",
       false,
       -1,
       40,
       {{'d', 1, 50, 50, 1000}, {'t', 0, 0, 0, 3000}, {'u', 1, 50, 50, 3100}},
       {"down1", "up1"}},
      {"a finger that wandered more than 10 px holds nothing",
       true,
       -1,
       40,
       {{'d', 1, 50, 50, 1000},
        {'m', 1, 61, 50, 1100},
        {'m', 1, 50, 50, 1200},
        {'t', 0, 0, 0, 2500},
        {'u', 1, 50, 50, 2600}},
       {"down1", "move", "move", "up1"}},
      {"a held gesture ignores fingers until all are lifted",
       true,
       -1,
       40,
       {{'d', 1, 50, 50, 1000},
        {'t', 0, 0, 0, 2100},
        {'d', 2, 0, 0, 2150},
        {'m', 1, 99, 99, 2160},
        {'u', 1, 0, 0, 2170},
        {'u', 2, 0, 0, 2180},
        {'d', 3, 5, 5, 3000},
        {'u', 3, 5, 5, 3100}},
       {"down1", "hold", "down1", "up1"}},
      {"up of an unknown id", false, -1, 40, {{'u', 7, 0, 0, 1000}, {'m', 7, 0, 0, 1000}}, {}},
  };
  // Each case gets a fresh recorder, so no contact or gesture carries over from the case before.
  for (const Case& c : cases) {
    RecordingTouch touch;
    // A finger limit of -1 lets three fingers through in these cases; a sensitivity of -1 turns
    // flicks off.
    touch.setTouchHold(c.hold);
    touch.setFingerLimit(c.fingerLimit);
    touch.setFlickSensitivity(c.sensitivity);
    play(touch, c.steps);
    EXPECT_EQ(touch.calls, c.calls) << c.name;
  }
}

TEST(Touch, PrimaryPointAndCancel) {
  RecordingTouch touch;
  // The primary point is the position of a lone contact; once two fingers are down it reads -1.
  touch.touchDown(4, TPoint<int>(10, 20), 1000);
  EXPECT_EQ(touch.getPrimaryPoint().getX(), 10);
  touch.touchDown(9, TPoint<int>(30, 40), 1100);
  EXPECT_EQ(touch.getPrimaryPoint().getX(), -1);
  EXPECT_EQ(touch.getTouchCount(), 2);
  const auto points = touch.getTouchPoints();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points.at(9).getY(), 40);
  // cancelAll lifts every contact as one up of the two-finger touch and leaves the gesture at 0.
  touch.cancelAll(1200);
  EXPECT_EQ(touch.getTouchCount(), 0);
  EXPECT_EQ(touch.calls, (std::vector<std::string>{"down1", "down2", "up2"}));
  EXPECT_EQ(touch.getGesture(), 0);
}

TEST(Touch, MoveHistoryKeepsTheLastHundredPoints) {
  // After 101 moves the oldest point is no longer where the finger went down, so a swipe
  // measured from the history's front is shorter than the whole path.
  RecordingTouch touch;
  touch.touchDown(1, TPoint<int>(0, 0), 1000);
  // The 101st move pushes the down point (0,0) out, leaving the points x=1 to 101.
  for (int i = 1; i <= 101; ++i) touch.touchMove(1, TPoint<int>(i, 0), 1001);
  EXPECT_EQ(touch.getContacts().at(1).moves.size(), 100u);
  EXPECT_EQ(touch.getContacts().at(1).moves.front().getX(), 1);
}

// The states a key goes through over the next frames.
std::string states(CInput& input, int key, int frames, uint32_t& now) {
  // Each frame advances now by 17 ms before the read, and the new time is written back so that
  // later checks continue from it.
  std::string out;
  for (int i = 0; i < frames; ++i) {
    input.update(now += 17);
    out += static_cast<char>('0' + input.keyState(key));
  }
  return out;
}

// A touch event carrying the contact id and a window pixel; the other fields keep their defaults.
platform::Event touchEvent(platform::EventType type, int id, int x, int y) {
  platform::Event e;
  e.type = type;
  e.touchId = id;
  e.x = x;
  e.y = y;
  return e;
}

TEST(Touch, GesturesBecomeKeys) {
  using platform::EventType;
  CInput input(nullptr);
  CVelmoraTouch touch(input);
  input.setTouchDevice(&touch);
  uint32_t now = 1000;
  // One finger: the left button from the touch point, released on lift; it decides on the
  // release, as injected keys do.
  EXPECT_TRUE(touch.handleEvent(touchEvent(EventType::TouchDown, 1, 30, 40), now));
  EXPECT_TRUE(touch.isAvailable());
  EXPECT_EQ(input.getPointerPixel().getX(), 30);
  // "122": the button is pressed on the first update after the down, then held.
  EXPECT_EQ(states(input, 1, 3, now), "122");
  touch.handleEvent(touchEvent(EventType::TouchUp, 1, 30, 40), now);
  input.update(now += 17);
  // After the update that follows the lift, the button counts as a decide; the next two frames
  // show it fully up.
  EXPECT_TRUE(input.isDecide(1));
  EXPECT_EQ(states(input, 1, 2, now), "00");

  // Two fingers: the button is cleared without a release edge and 139 goes down.
  touch.handleEvent(touchEvent(EventType::TouchDown, 1, 30, 40), now);
  touch.handleEvent(touchEvent(EventType::TouchDown, 2, 60, 40), now + 5);
  // With two fingers the pointer is -1 and key 1 never reads 1 or 4; key 139 is held while both
  // are down and reads 4 then 0 once they lift.
  EXPECT_EQ(input.getPointerPixel().getX(), -1);
  EXPECT_EQ(states(input, 1, 2, now), "00");
  EXPECT_EQ(input.keyState(139), 2);
  touch.handleEvent(touchEvent(EventType::TouchUp, 1, 0, 0), now);
  touch.handleEvent(touchEvent(EventType::TouchUp, 2, 0, 0), now);
  EXPECT_EQ(states(input, 139, 2, now), "40");

  // Three fingers: 140.
  for (int id = 1; id <= 3; ++id)
    touch.handleEvent(touchEvent(EventType::TouchDown, id, 0, 0), now);
  // Three fingers press key 140 and leave 139 up; cancelAll then releases 140 the same way a lift
  // would.
  EXPECT_EQ(states(input, 140, 1, now), "1");
  EXPECT_EQ(input.keyState(139), 0);
  touch.cancelAll(now);
  EXPECT_EQ(states(input, 140, 2, now), "40");

  // A flick taps its key and cancels the button.
  touch.handleEvent(touchEvent(EventType::TouchDown, 1, 100, 100), now);
  // The move updates the pointer; the release makes a down flick (direction 2), which taps key 153
  // (press, release, up) while the button stays at 0.
  touch.handleEvent(touchEvent(EventType::TouchMove, 1, 100, 150), now + 50);
  EXPECT_EQ(input.getPointerPixel().getY(), 150);
  touch.handleEvent(touchEvent(EventType::TouchUp, 1, 100, 150), now + 100);
  uint32_t at = now;
  EXPECT_EQ(states(input, 153, 4, at), "1400");
  EXPECT_EQ(states(input, 1, 2, now), "00");
  // A key event is not a touch event, so handleEvent does not take it.
  EXPECT_FALSE(touch.handleEvent(touchEvent(EventType::KeyDown, 0, 0, 0), now));
}

TEST(Touch, HoldTapsKey143AndTheLiftReleasesNothing) {
  CInput input(nullptr);
  CVelmoraTouch touch(input);
  touch.setTouchHold(true);
  uint32_t now = 1000;
  // The down presses the button at once; the update 1001 ms later makes a hold, which taps key 143
  // and clears the button with no release edge, so the later lift has nothing to release.
  touch.touchDown(1, TPoint<int>(5, 5), now);
  input.update(now += 17);
  EXPECT_EQ(input.keyState(1), 1);
  touch.update(now += 1001);
  std::string hold, button;
  for (int i = 0; i < 4; ++i) {
    input.update(now += 17);
    hold += static_cast<char>('0' + input.keyState(143));
    button += static_cast<char>('0' + input.keyState(1));
  }
  EXPECT_EQ(hold, "1400");
  EXPECT_EQ(button, "0000");
  touch.touchUp(1, TPoint<int>(5, 5), now);
  EXPECT_EQ(states(input, 1, 3, now), "000");
}

TEST(Touch, SuspendedTouchMovesNoKeys) {
  CInput input(nullptr);
  CVelmoraTouch touch(input);
  // While suspended, contacts turn into no key presses at all.
  touch.setSuspended(true);
  uint32_t now = 1000;
  touch.touchDown(1, TPoint<int>(5, 5), now);
  touch.touchUp(1, TPoint<int>(5, 5), now + 20);
  EXPECT_EQ(states(input, 1, 3, now), "000");
  // The contacts are still followed, so the count the input asks stays right.
  touch.touchDown(2, TPoint<int>(5, 5), now);
  // Finger 1 was already lifted, so only finger 2 is counted.
  EXPECT_EQ(touch.touchCount(), 1);
}

}  // namespace
}  // namespace velmora
