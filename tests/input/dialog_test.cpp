/*
 * Drives CDialog through openDialog with a fixed 10-pixel-per-byte measure, so every expected size
 * is plain arithmetic. The layout test checks the box, buttons, edit area and scroll bars for
 * several message shapes. The refusal test checks when openDialog declines. The events test feeds
 * keys, clicks and answers, each stamped with a time after an opening at 1000, and checks that the
 * result callback fires at most once. The helpers build platform events and a Result that counts
 * callback calls and keeps the last answer.
 */
#include "input/dialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace velmora {
namespace {

// Every byte is 10 pixels wide.
int32_t measure(const std::string& line) { return static_cast<int32_t>(line.size()) * 10; }

// Only type, key and text are set; every other field keeps the default of platform::Event.
platform::Event event(platform::EventType type, int key = 0, const std::string& text = {}) {
  platform::Event e;
  e.type = type;
  e.key = key;
  e.text = text;
  return e;
}

// A left-button press in window coordinates; the dialog is placed in the same coordinates, so the
// expected button areas add the dialog's x and y.
platform::Event click(int x, int y) {
  platform::Event e;
  e.type = platform::EventType::ButtonDown;
  e.button = platform::kButtonLeft;
  e.x = x;
  e.y = y;
  return e;
}

struct Result {
  int calls = 0;
  bool ok = false;
  std::string text;
  // The callback captures this, so the Result must outlive any answer the dialog can still give;
  // each call overwrites ok and text, and calls counts how many answers came.
  CDialog::ResultCallback callback() {
    return [this](bool button, const std::string& t) {
      ++calls;
      ok = button;
      text = t;
    };
  }
};

// Worked case: an 800x600 client and a 240x80 box give x = (800 - 240) / 2 = 280 and y = (600 -
// 80) / 2 = 260. A lone 100-wide OK sits at (240 - 100) / 2 = 70, while OK and Cancel together
// start at 10 and 130.
TEST(Dialog, Layout) {
  struct Case {
    const char* name;
    int32_t clientWidth, clientHeight;
    const char* message;
    bool cancel, field;
    int32_t x, y, width, height, okLeft, cancelLeft;
    bool hScroll, vScroll;
  };
  // The widest-line case sizes the box from its longer line, 31 bytes * 10 = 310, so x = (800 -
  // 310) / 2 = 245; the second line raises the height to 100, so y = (600 - 100) / 2 = 250. The
  // clamped case fills a 200x70 client from (0, 0) and turns both scroll bars on.
  const Case cases[] = {
      {"short, OK only", 800, 600, "hi", false, false, 280, 260, 240, 80, 70, -1, false, false},
      {"OK and Cancel", 800, 600, "hi", true, false, 280, 260, 240, 80, 10, 130, false, false},
      {"widest line", 800, 600, "a\n0123456789012345678901234567890", true, false, 245, 250, 310,
       100, 27, 182, false, false},
      // A text field keeps the width whatever the message.
      {"text field", 800, 600, "0123456789012345678901234567890", false, true, 280, 260, 240, 80,
       70, -1, false, false},
      {"clamped", 200, 70, "1\n2\n3", true, false, 0, 0, 200, 70, 0, 100, true, true},
  };
  // Each case gets a fresh dialog and Result; a false return from openDialog means the dialog
  // opened.
  for (const Case& c : cases) {
    CDialog dialog;
    Result result;
    ASSERT_FALSE(dialog.openDialog(c.clientWidth, c.clientHeight, "t", c.message, c.cancel, c.field,
                                   result.callback(), 1000, measure))
        << c.name;
    const CDialog::TLayout& l = dialog.getLayout();
    EXPECT_EQ(l.x, c.x) << c.name;
    EXPECT_EQ(l.y, c.y) << c.name;
    EXPECT_EQ(l.width, c.width) << c.name;
    EXPECT_EQ(l.height, c.height) << c.name;
    EXPECT_EQ(l.ok.getLeft(), c.okLeft) << c.name;
    // In every case the buttons sit 40 pixels above the bottom of the box, and the edit area is
    // inset by 20 in width and 60 in height.
    EXPECT_EQ(l.ok.getTop(), c.height - 40) << c.name;
    EXPECT_EQ(dialog.hasCancel(), c.cancel) << c.name;
    if (c.cancel) EXPECT_EQ(l.cancel.getLeft(), c.cancelLeft) << c.name;
    EXPECT_EQ(l.edit.getWidth(), c.width - 20) << c.name;
    EXPECT_EQ(l.edit.getHeight(), c.height - 60) << c.name;
    EXPECT_EQ(l.horizontalScroll, c.hScroll) << c.name;
    EXPECT_EQ(l.verticalScroll, c.vScroll) << c.name;
    // The edit area starts out holding the message only when a text field was asked for.
    EXPECT_EQ(dialog.getText(), c.field ? c.message : "") << c.name;
  }
}

// openDialog returns true when it declines, here for a zero-width client area and for a second
// open while one is showing; closeDialog then closes without invoking the callback.
TEST(Dialog, RefusedWhenOpenOrWithoutClientArea) {
  CDialog dialog;
  Result result;
  EXPECT_TRUE(dialog.openDialog(0, 600, "t", "m", false, false, result.callback(), 1000, measure));
  EXPECT_FALSE(dialog.isDialogOpen());
  EXPECT_FALSE(
      dialog.openDialog(800, 600, "t", "m", false, false, result.callback(), 1000, measure));
  EXPECT_TRUE(
      dialog.openDialog(800, 600, "t", "m", false, false, result.callback(), 1000, measure));
  dialog.closeDialog();
  EXPECT_FALSE(dialog.isDialogOpen());
  EXPECT_EQ(result.calls, 0);
}

TEST(Dialog, KeysClicksAndAnswers) {
  using platform::EventType;
  // A DialogAnswer with button 0 is Cancel; its text, when present, replaces the field's contents.
  platform::Event answerCancel = event(EventType::DialogAnswer, 0, "typed");
  answerCancel.button = 0;
  platform::Event answerOk = event(EventType::DialogAnswer);
  answerOk.button = 1;
  // OK at (280 + 10, 260 + 40) .. +99, +29; Cancel at (280 + 130, 300).
  struct Case {
    const char* name;
    bool field;
    std::vector<std::pair<platform::Event, uint32_t>> events;
    int calls;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {"Enter within half a second is ignored, then OK",
       false,
       {{event(EventType::KeyDown, CDialog::kEnter), 1499},
        {event(EventType::KeyDown, CDialog::kEnter), 1500}},
       1,
       true,
       ""},
      {"Esc is Cancel", false, {{event(EventType::KeyDown, CDialog::kEscape), 2000}}, 1, false, ""},
      {"early click on OK is ignored",
       false,
       {{click(290, 310), 1200}, {click(389, 329), 1600}},
       1,
       true,
       ""},
      {"click on Cancel", false, {{click(410, 320), 1600}}, 1, false, ""},
      {"click beside the buttons", false, {{click(395, 320), 1600}}, 0, false, ""},
      {"typing into the field, then OK",
       true,
       {{event(EventType::TextInput, 0, "ab"), 1100},
        {event(EventType::KeyDown, CDialog::kBackspace), 1100},
        {event(EventType::TextInput, 0, "日本"), 1100},
        {event(EventType::KeyDown, CDialog::kEnter), 1600}},
       1,
       true,
       "msga日本"},
      {"Tab to Cancel and Space",
       true,
       {{event(EventType::KeyDown, CDialog::kTab), 1100},
        {event(EventType::KeyDown, CDialog::kTab), 1100},
        {event(EventType::TextInput, 0, "x"), 1100},
        {event(EventType::KeyDown, CDialog::kSpace), 1600}},
       1,
       false,
       "msg"},
      {"answer at once with text", true, {{answerCancel, 1001}}, 1, false, "typed"},
      {"answer without text keeps the field", true, {{answerOk, 1001}}, 1, true, "msg"},
      {"only one result", false, {{answerOk, 1001}, {answerCancel, 1002}}, 1, true, ""},
  };
  for (const Case& c : cases) {
    CDialog dialog;
    Result result;
    ASSERT_FALSE(
        dialog.openDialog(800, 600, "t", "msg", true, c.field, result.callback(), 1000, measure));
    // Each event carries its own time, so one case can fall on both sides of the half-second guard
    // after the opening at 1000.
    for (const auto& [e, at] : c.events) dialog.handleEvent(e, at);
    EXPECT_EQ(result.calls, c.calls) << c.name;
    // The dialog stays open exactly when no answer was delivered.
    EXPECT_EQ(dialog.isDialogOpen(), c.calls == 0) << c.name;
    if (c.calls == 0) continue;
    EXPECT_EQ(result.ok, c.ok) << c.name;
    EXPECT_EQ(result.text, c.text) << c.name;
  }
}

// Without a Cancel button, Tab alternates between the edit box and OK.
TEST(Dialog, FocusCyclesWithoutCancel) {
  CDialog dialog;
  Result result;
  dialog.openDialog(800, 600, "t", "m", false, true, result.callback(), 1000, measure);
  EXPECT_EQ(dialog.getFocus(), CDialog::kFocusEdit);
  const platform::Event tab = event(platform::EventType::KeyDown, CDialog::kTab);
  dialog.handleEvent(tab, 1000);
  EXPECT_EQ(dialog.getFocus(), CDialog::kFocusOk);
  dialog.handleEvent(tab, 1000);
  EXPECT_EQ(dialog.getFocus(), CDialog::kFocusEdit);
  // Presses are the dialog's; releases stay with the window, which tracks Alt with them.
  EXPECT_TRUE(dialog.handleEvent(event(platform::EventType::KeyDown, 18), 1000));
  EXPECT_FALSE(dialog.handleEvent(event(platform::EventType::KeyUp, 18), 1000));
}

}  // namespace
}  // namespace velmora
