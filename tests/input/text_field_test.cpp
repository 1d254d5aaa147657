/*
 * Checks CTextField: it takes no event until placeField, each typed character or Backspace first
 * reports the text as it stood, Enter finishes only once more than a second has passed since the
 * field was created, and Alt combinations are swallowed, with Alt+F4 closing the game.
 */
#include "input/text_field.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace velmora {
namespace {

// Builds a platform event with only the type, key and text set; every other field keeps its
// default.
platform::Event event(platform::EventType type, int key = 0, const std::string& text = {}) {
  platform::Event e;
  e.type = type;
  e.key = key;
  e.text = text;
  return e;
}

TEST(TextField, EachCharacterReportsTheTextBeforeIt) {
  using platform::EventType;
  CTextField field;
  std::vector<std::string> reported;
  field.setOnText([&](const std::string& text) { reported.push_back(text); });
  // The field is not placed yet, so it takes no event and reports nothing.
  EXPECT_FALSE(field.handleEvent(event(EventType::TextInput, 0, "a"), 1000));
  field.placeField(10, 20, 200, 24, "名", 1000);
  // "前" reports "名" and "a" reports "名前"; the Backspace then reports "名前a" before removing the
  // "a".
  EXPECT_TRUE(field.handleEvent(event(EventType::TextInput, 0, "前a"), 1100));
  EXPECT_TRUE(field.handleEvent(event(EventType::KeyDown, CTextField::kBackspace), 1200));
  EXPECT_EQ(field.getText(), "名前");
  EXPECT_EQ(reported, (std::vector<std::string>{"名", "名前", "名前a"}));
  // Placing again moves the field and keeps its text and its creation time.
  field.placeField(0, 0, 100, 30, "", 5000);
  EXPECT_EQ(field.getText(), "名前");
  EXPECT_EQ(field.getWidth(), 100);
  EXPECT_EQ(field.getCreationTime(), 1000u);
}

TEST(TextField, EnterFinishesOnlyAfterTheFirstSecond) {
  struct Case {
    uint32_t at;
    bool finishes;
  };
  // The field is placed at 1000, so 2000 is exactly one second and still too early; 2001 is the
  // first time that finishes.
  const Case cases[] = {{1000, false}, {1500, false}, {2000, false}, {2001, true}, {9000, true}};
  for (const Case& c : cases) {
    CTextField field;
    int finished = 0;
    std::vector<std::string> reported;
    field.setOnText([&](const std::string& text) { reported.push_back(text); });
    field.setOnFinish([&] { ++finished; });
    field.placeField(0, 0, 100, 20, "abc", 1000);
    // Enter is swallowed either way, and reports the text.
    EXPECT_TRUE(field.handleEvent(event(platform::EventType::KeyDown, CTextField::kEnter), c.at));
    EXPECT_EQ(finished, c.finishes ? 1 : 0) << c.at;
    EXPECT_EQ(reported, std::vector<std::string>{"abc"}) << c.at;
    EXPECT_EQ(field.getText(), "abc");
  }
}

TEST(TextField, AltKeysAreSwallowedAndAltF4ClosesTheGame) {
  using platform::EventType;
  CTextField field;
  int closed = 0;
  int finished = 0;
  field.setOnCloseGame([&] { ++closed; });
  field.setOnFinish([&] { ++finished; });
  field.placeField(0, 0, 100, 20, "", 1000);
  // With Alt down, Enter at 3000 is swallowed without finishing, even though the first second is
  // long past.
  EXPECT_TRUE(field.handleEvent(event(EventType::KeyDown, CTextField::kAlt), 3000));
  EXPECT_TRUE(field.handleEvent(event(EventType::KeyDown, CTextField::kEnter), 3000));
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(field.handleEvent(event(EventType::KeyDown, CTextField::kF4), 3000));
  EXPECT_EQ(closed, 1);
  // Releasing Alt is not taken; after it, F4 alone is still swallowed but no longer closes the
  // game.
  EXPECT_FALSE(field.handleEvent(event(EventType::KeyUp, CTextField::kAlt), 3000));
  EXPECT_TRUE(field.handleEvent(event(EventType::KeyDown, CTextField::kF4), 3000));
  EXPECT_EQ(closed, 1);
  // While the input method composes, Enter is its own.
  field.handleEvent(event(EventType::TextComposition, 0, "か"), 3000);
  field.handleEvent(event(EventType::KeyDown, CTextField::kEnter), 3000);
  EXPECT_EQ(finished, 0);
}

}  // namespace
}  // namespace velmora
