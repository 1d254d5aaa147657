/*
 * Feeds platform events to CIme and checks three things: what the input line shows through a view
 * that renders into one string, whether each event was taken, and what the text and finish
 * callbacks report. The shown line is the committed text, then the composition underlined, then a
 * trailing underscore. Candidates follow after a line break, with the selected one in brackets.
 */
#include "input/ime.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace velmora {
namespace {

// Writes what the line shows as one string: underlined text in <>, a new line as |.
class RecordingView final : public IInputLineView {
 public:
  std::string shown;
  void clearText() override { shown.clear(); }
  // Underlined runs come from the composition, so an empty composition still shows as <>.
  void addText(std::string_view utf8, bool underline) override {
    if (underline) {
      shown += "<" + std::string(utf8) + ">";
    } else {
      shown += utf8;
    }
  }
  void newLine() override { shown += "|"; }
};

platform::Event textEvent(platform::EventType type, const std::string& text) {
  platform::Event e;
  e.type = type;
  e.text = text;
  return e;
}

platform::Event keyDown(int key) {
  platform::Event e;
  e.type = platform::EventType::KeyDown;
  e.key = key;
  return e;
}

TEST(Ime, TypingCompositionAndBackspace) {
  using platform::EventType;
  CIme ime;
  auto view = std::make_shared<RecordingView>();
  std::vector<std::string> reported;
  // Each change to the text is reported, and the loop compares the last report with getText after
  // every step.
  ime.setOnText([&](const std::string& text) { reported.push_back(text); });
  ime.beginInput(view, "名前");
  EXPECT_EQ(view->shown, "名前<>_");

  struct Step {
    platform::Event event;
    bool taken;
    const char* shown;
  };
  // A composition update replaces the underlined run rather than appending to it; an empty
  // composition clears the run without committing anything.
  const Step steps[] = {
      {textEvent(EventType::TextInput, "ab"), true, "名前ab<>_"},
      {textEvent(EventType::TextComposition, "た"), true, "名前ab<た>_"},
      {textEvent(EventType::TextComposition, "たろ"), true, "名前ab<たろ>_"},
      // The input method composes: Backspace and Enter are its own.
      {keyDown(CIme::kBackspace), false, "名前ab<たろ>_"},
      {keyDown(CIme::kEnter), false, "名前ab<たろ>_"},
      {textEvent(EventType::TextComposition, ""), true, "名前ab<>_"},
      {textEvent(EventType::TextInput, "太郎"), true, "名前ab太郎<>_"},
      // A three-byte character goes whole, then the one-byte ones.
      {keyDown(CIme::kBackspace), true, "名前ab太<>_"},
      {keyDown(CIme::kBackspace), true, "名前ab<>_"},
      {keyDown(CIme::kBackspace), true, "名前a<>_"},
      {keyDown(65), false, "名前a<>_"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(ime.handleEvent(s.event), s.taken) << s.shown;
    EXPECT_EQ(view->shown, s.shown);
    // Even events that are not taken leave the last report equal to the current text.
    EXPECT_EQ(reported.back(), ime.getText());
  }
  EXPECT_EQ(ime.getText(), "名前a");
}

TEST(Ime, EnterFinishesOnce) {
  CIme ime;
  auto view = std::make_shared<RecordingView>();
  std::vector<std::string> calls;
  ime.setOnText([&](const std::string& text) { calls.push_back("text " + text); });
  ime.setOnFinish([&] { calls.push_back("finish"); });
  ime.beginInput(view, "");
  // Cleared so that only the reports caused by the typing and by Enter are compared.
  calls.clear();
  ime.handleEvent(textEvent(platform::EventType::TextInput, "x"));
  EXPECT_TRUE(ime.handleEvent(keyDown(CIme::kEnter)));
  // Enter reports the text once more before finish, which is why x appears twice.
  EXPECT_EQ(calls, (std::vector<std::string>{"text x", "text x", "finish"}));
  EXPECT_TRUE(ime.isFinished());
  // A finished input takes nothing more and shows nothing more.
  EXPECT_FALSE(ime.handleEvent(textEvent(platform::EventType::TextInput, "y")));
  EXPECT_FALSE(ime.handleEvent(keyDown(CIme::kEnter)));
  EXPECT_EQ(view->shown, "x<>_");
  EXPECT_EQ(calls.size(), 3u);
}

TEST(Ime, CandidatesOnTheNextLineAndBackspaceOfEveryLength) {
  CIme ime;
  auto view = std::make_shared<RecordingView>();
  ime.beginInput(view, "a");
  // Index 1 selects the second candidate, which also becomes the underlined composition; each
  // candidate is followed by a space.
  ime.setCandidates({"亜", "阿", "あ"}, 1);
  EXPECT_EQ(view->shown, "a<阿>|亜 [阿] あ ");
  // Text ends in characters of four, three, two and one bytes; a stray continuation byte
  // counts as a character of its own.
  ime.beginInput(view,
                 "x\x80"
                 "é中😀");
  const char* expected[] = {
      "x\x80"
      "é中",
      "x\x80"
      "é",
      "x\x80", "x", ""};
  // Each Backspace removes one character whatever its byte length: first the four-byte emoji, then
  // three bytes, two bytes, the lone continuation byte, and finally x.
  for (const char* text : expected) {
    ime.handleEvent(keyDown(CIme::kBackspace));
    EXPECT_EQ(ime.getText(), text);
  }
  // Backspace on empty text leaves the text empty.
  ime.handleEvent(keyDown(CIme::kBackspace));
  EXPECT_EQ(ime.getText(), "");
  // After endInput the IME is inactive and declines events.
  ime.endInput();
  EXPECT_FALSE(ime.isActive());
  EXPECT_FALSE(ime.handleEvent(textEvent(platform::EventType::TextInput, "z")));
}

}  // namespace
}  // namespace velmora
