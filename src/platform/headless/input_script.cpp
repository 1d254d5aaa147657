// Parser of the headless input script.

#include "platform/headless/input_script.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace velmora::platform {
namespace {

// Frames beyond this are surely typos; the limit also keeps FRAME + 1 from overflowing.
constexpr uint64_t kMaxFrame = 1'000'000'000'000ull;

// Only space and tab separate words. Any other character, such as a carriage return inside a line,
// is part of a word.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Every helper below starts from a default Event with only the type set, so the fields it does not
// set keep their defaults.
Event makeEvent(EventType type) {
  Event e;
  e.type = type;
  return e;
}

Event pointerEvent(EventType type, int button, int x, int y) {
  Event e = makeEvent(type);
  e.button = button;
  e.x = x;
  e.y = y;
  return e;
}

Event keyEvent(EventType type, int key) {
  Event e = makeEvent(type);
  e.key = key;
  return e;
}

Event textEvent(EventType type, std::string_view text) {
  Event e = makeEvent(type);
  e.text = std::string(text);
  return e;
}

// Reads one line through a forward-only cursor. Each read advances pos_, so commands must read
// their arguments in order, and atEnd then checks whatever remains.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  // Next whitespace-separated word, empty at the end of the line or its comment.
  std::string_view word() {
    skipBlanks();
    // A comment found where a word would start ends the line, so the returned word is empty.
    if (atComment()) pos_ = line_.size();
    size_t start = pos_;
    while (pos_ < line_.size() && !isBlank(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  // Everything after the single blank that separates it from the command.
  std::string_view rest() {
    // Only one blank is dropped, so "text  hi" yields " hi" with its leading space, and a '#' in
    // the text stays part of it.
    if (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
    std::string_view r = line_.substr(pos_);
    pos_ = line_.size();
    return r;
  }

  // The rest of the line up to its comment, without surrounding blanks.
  std::string_view restBeforeComment() {
    skipBlanks();
    const size_t start = pos_;
    size_t end = start;
    // end stays one past the last non-blank character before the comment, which trims trailing
    // blanks: "shot a b.png  # x" gives "a b.png".
    for (; pos_ < line_.size() && !atComment(); ++pos_) {
      if (!isBlank(line_[pos_])) end = pos_ + 1;
    }
    pos_ = line_.size();
    return line_.substr(start, end - start);
  }

  bool atEnd() {
    skipBlanks();
    return pos_ >= line_.size() || atComment();
  }

 private:
  // A '#' that begins a word starts a comment running to the end of the line.
  bool atComment() const {
    // Requiring a blank before the '#' keeps it inside words such as "a#b". Lines whose first word
    // starts with '#' are skipped before they reach the parser.
    return pos_ > 0 && pos_ < line_.size() && line_[pos_] == '#' && isBlank(line_[pos_ - 1]);
  }

  void skipBlanks() {
    while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
  }
  std::string_view line_;
  size_t pos_ = 0;
};

// Accepts only a word that from_chars consumes completely: "12x", "+5" and "" give nullopt, and so
// does "-1" for uint64_t. Out-of-range values fail through ec.
template <typename T>
std::optional<T> parseNumber(std::string_view word) {
  T value{};
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  if (word.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

class ScriptParser {
 public:
  // Parses one non-comment line into events; returns the error message, or "" when fine.
  std::string parseLine(std::string_view line) {
    LineReader reader(line);
    std::string_view frameWord = reader.word();
    // The frame must be a plain non-negative number no larger than kMaxFrame, so frame_ + 1 below
    // cannot wrap.
    auto frame = parseNumber<uint64_t>(frameWord);
    if (!frame) return "bad frame number '" + std::string(frameWord) + "'";
    if (*frame > kMaxFrame) return "frame number too large";
    std::string_view command = reader.word();
    if (command.empty()) return "missing command";
    frame_ = *frame;

    if (command == "move" || command == "click") {
      int x = 0, y = 0;
      if (auto e = number(reader, x); !e.empty()) return e;
      if (auto e = number(reader, y); !e.empty()) return e;
      // Both move and click move the pointer. A click's button events carry no position yet;
      // finish fills it in.
      add(frame_, pointerEvent(EventType::PointerMove, 0, x, y));
      if (command == "click") {
        // The release comes a frame later so that a polled button state sees the press.
        add(frame_, pointerEvent(EventType::ButtonDown, kButtonLeft, 0, 0));
        add(frame_ + 1, pointerEvent(EventType::ButtonUp, kButtonLeft, 0, 0));
      }
    } else if (command == "down" || command == "up") {
      std::string_view which = reader.word();
      // Buttons are named by letter, and anything else maps to 0. The empty check runs first, so a
      // missing word gets its own message.
      int button = which == "L"   ? kButtonLeft
                   : which == "R" ? kButtonRight
                   : which == "M" ? kButtonMiddle
                                  : 0;
      if (which.empty()) return "missing button (L, R or M)";
      if (button == 0) return "bad button '" + std::string(which) + "' (L, R or M)";
      add(frame_, pointerEvent(command == "down" ? EventType::ButtonDown : EventType::ButtonUp,
                               button, 0, 0));
    } else if (command == "key" || command == "keydown" || command == "keyup") {
      int code = 0;
      if (auto e = number(reader, code); !e.empty()) return e;
      // Codes 256-319 go to the headless joystick rather than the key array, and code 0 is
      // refused.
      if (code < 1 || code > 319) return "key code out of range 1-319";
      if (command == "keyup") {
        add(frame_, keyEvent(EventType::KeyUp, code));
      } else {
        add(frame_, keyEvent(EventType::KeyDown, code));
        // key is a tap: the press lands in its own frame and the release in the next, as with
        // click.
        if (command == "key") add(frame_ + 1, keyEvent(EventType::KeyUp, code));
      }
    } else if (command == "wheel") {
      std::string_view direction = reader.word();
      if (direction.empty()) return "missing wheel direction (up or down)";
      if (direction != "up" && direction != "down")
        return "bad wheel direction '" + std::string(direction) + "' (up or down)";
      Event wheel = makeEvent(EventType::Wheel);
      // Each wheel line is one notch: +1 for up and -1 for down.
      wheel.delta = direction == "up" ? 1 : -1;
      add(frame_, wheel);
    } else if (command == "text") {
      // The string is the rest of the line exactly, '#' included.
      std::string_view text = reader.rest();
      // Unlike compose, text must be non-empty after the single separating blank. "text" alone
      // fails, while "text" followed by two blanks yields one space.
      if (text.empty()) return "missing text";
      add(frame_, textEvent(EventType::TextInput, text));
    } else if (command == "compose") {
      // An empty composition ends it, so the string may be missing.
      add(frame_, textEvent(EventType::TextComposition, reader.rest()));
    } else if (command == "touchdown" || command == "touchmove" || command == "touchup") {
      int id = 0, x = 0, y = 0;
      if (auto e = number(reader, id); !e.empty()) return e;
      if (auto e = number(reader, x); !e.empty()) return e;
      if (auto e = number(reader, y); !e.empty()) return e;
      Event touch = pointerEvent(command == "touchdown"   ? EventType::TouchDown
                                 : command == "touchmove" ? EventType::TouchMove
                                                          : EventType::TouchUp,
                                 0, x, y);
      // The touch id has its own field, and button stays 0 for touches.
      touch.touchId = id;
      add(frame_, touch);
    } else if (command == "answer") {
      std::string_view button = reader.word();
      if (button.empty()) return "missing button (ok or cancel)";
      if (button != "ok" && button != "cancel")
        return "bad button '" + std::string(button) + "' (ok or cancel)";
      // The text is the rest of the line exactly, as with text.
      Event answer = textEvent(EventType::DialogAnswer, reader.rest());
      // button carries the choice, 1 for ok and 0 for cancel, and the remaining text is the
      // dialog's input.
      answer.button = button == "ok" ? 1 : 0;
      add(frame_, answer);
    } else if (command == "shot" || command == "dumpvars") {
      // File names may contain blanks but end at a '#' comment, unlike text.
      std::string_view file = reader.restBeforeComment();
      if (file.empty()) return "missing file name";
      add(frame_,
          textEvent(command == "shot" ? EventType::Screenshot : EventType::DumpVariables, file));
    } else if (command == "close" || command == "maximize" || command == "minimize" ||
               command == "quit") {
      EventType type = command == "close"      ? EventType::CloseRequest
                       : command == "maximize" ? EventType::MaximizeRequest
                       : command == "minimize" ? EventType::MinimizeRequest
                                               : EventType::Quit;
      add(frame_, makeEvent(type));
    } else {
      return "unknown command '" + std::string(command) + "'";
    }
    // rest and restBeforeComment consume the whole line, so only word-based commands can fail
    // here. For example, "5 move 1 2 3" reports extra argument '3'.
    if (!reader.atEnd()) return "extra argument '" + std::string(reader.word()) + "'";
    return {};
  }

  std::vector<ScriptedEvent> finish() {
    // stable_sort orders events by frame but keeps file order within a frame, so a script may list
    // its frames out of order.
    std::stable_sort(
        events_.begin(), events_.end(),
        [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    // Buttons happen where the pointer is at that moment of the run, not of the file.
    int x = 0, y = 0;
    // A button takes the position of the last PointerMove before it in run order. Given "9 click 5
    // 5" and "2 move 1 1", the press at frame 9 gets 5,5, and a button at frames 2-8 gets 1,1.
    // Before any move the position is 0,0.
    for (auto& scripted : events_) {
      Event& e = scripted.event;
      if (e.type == EventType::PointerMove) {
        x = e.x;
        y = e.y;
      } else if (e.type == EventType::ButtonDown || e.type == EventType::ButtonUp) {
        e.x = x;
        e.y = y;
      }
    }
    // events_ is moved out, so the parser is spent after this call.
    return std::move(events_);
  }

 private:
  // Shared argument reader whose message tells a missing word apart from a malformed one.
  static std::string number(LineReader& reader, int& out) {
    std::string_view word = reader.word();
    if (word.empty()) return "missing number";
    auto value = parseNumber<int>(word);
    if (!value) return "bad number '" + std::string(word) + "'";
    out = *value;
    return {};
  }

  void add(uint64_t frame, Event event) { events_.push_back({frame, std::move(event)}); }

  uint64_t frame_ = 0;
  std::vector<ScriptedEvent> events_;
};

}  // namespace

std::vector<ScriptedEvent> parseInputScript(const std::string& text,
                                            const std::string& fileNameForErrors,
                                            std::string& error) {
  error.clear();
  ScriptParser parser;
  size_t lineNumber = 0;
  size_t start = 0;
  // A final newline leaves start at text.size(), so no empty last line is parsed. Lines are
  // counted from 1.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++lineNumber;
    // Windows line ends are accepted by dropping one trailing carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = 0;
    while (first < line.size() && isBlank(line[first])) ++first;
    // Blank lines and lines whose first word starts with '#' are skipped, but they still count
    // toward line numbers.
    if (first == line.size() || line[first] == '#') continue;
    std::string message = parser.parseLine(line);
    if (!message.empty()) {
      // The first bad line stops the parse and discards every event collected so far, giving an
      // error such as "demo.txt:7: missing command".
      error = fileNameForErrors + ":" + std::to_string(lineNumber) + ": " + message;
      return {};
    }
  }
  return parser.finish();
}

}  // namespace velmora::platform
