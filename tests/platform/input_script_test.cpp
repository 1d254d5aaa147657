/*
 * Checks the text format of scripted input, where each line holds a frame number, a command and
 * its arguments. parseInputScript turns a whole script into events sorted by frame. On failure it
 * returns an empty list and a message naming the file and line. describe renders each event as a
 * short string so whole lists compare as text, and parse runs the parser with the file name in.txt
 * and expects no error.
 */
#include "platform/headless/input_script.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

// Buttons print as their number and position, and touches as id and position. Events carrying text
// bracket it so leading and trailing spaces stay visible, and an unlisted type prints '?'.
std::string describe(const ScriptedEvent& s) {
  const Event& e = s.event;
  std::string out = std::to_string(s.frame) + " ";
  switch (e.type) {
    case EventType::KeyDown:
      return out + "keydown " + std::to_string(e.key);
    case EventType::KeyUp:
      return out + "keyup " + std::to_string(e.key);
    case EventType::PointerMove:
      return out + "move " + std::to_string(e.x) + "," + std::to_string(e.y);
    case EventType::ButtonDown:
    case EventType::ButtonUp:
      return out + (e.type == EventType::ButtonDown ? "down " : "up ") + std::to_string(e.button) +
             "@" + std::to_string(e.x) + "," + std::to_string(e.y);
    case EventType::Wheel:
      return out + "wheel " + std::to_string(e.delta);
    case EventType::TextInput:
      return out + "text [" + e.text + "]";
    case EventType::TextComposition:
      return out + "compose [" + e.text + "]";
    case EventType::TouchDown:
    case EventType::TouchMove:
    case EventType::TouchUp:
      return out +
             (e.type == EventType::TouchDown   ? "touchdown "
              : e.type == EventType::TouchMove ? "touchmove "
                                               : "touchup ") +
             std::to_string(e.touchId) + "@" + std::to_string(e.x) + "," + std::to_string(e.y);
    case EventType::DialogAnswer:
      return out + "answer " + std::to_string(e.button) + " [" + e.text + "]";
    case EventType::CloseRequest:
      return out + "close";
    case EventType::MaximizeRequest:
      return out + "maximize";
    case EventType::MinimizeRequest:
      return out + "minimize";
    case EventType::Screenshot:
      return out + "shot [" + e.text + "]";
    case EventType::DumpVariables:
      return out + "dumpvars [" + e.text + "]";
    case EventType::Quit:
      return out + "quit";
    default:
      return out + "?";
  }
}

std::vector<std::string> parse(const std::string& text) {
  std::string error;
  auto events = parseInputScript(text, "in.txt", error);
  EXPECT_EQ(error, "");
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(describe(e));
  return out;
}

TEST(InputScript, EveryCommand) {
  struct Case {
    const char* line;
    std::vector<std::string> events;
  };
  // L, R and M map to buttons 1, 2 and 4 and take the current pointer position, here 0,0. click
  // and key expand to a press in the given frame and a release in the next. text keeps everything
  // after the one separating space, '#' included. shot and dumpvars names may hold spaces but lose
  // trailing blanks and a '#'-led comment. compose may be empty. answer maps ok to 1 and cancel to
  // 0 and keeps the rest of the line as text.
  const Case cases[] = {
      {"3 move 10 -20", {"3 move 10,-20"}},
      {"0 down L", {"0 down 1@0,0"}},
      {"0 up R", {"0 up 2@0,0"}},
      {"0 down M", {"0 down 4@0,0"}},
      {"5 click 7 8", {"5 move 7,8", "5 down 1@7,8", "6 up 1@7,8"}},
      {"2 key 13", {"2 keydown 13", "3 keyup 13"}},
      {"2 keydown 27", {"2 keydown 27"}},
      {"2 keyup 27", {"2 keyup 27"}},
      {"1 wheel up", {"1 wheel 1"}},
      {"1 wheel down", {"1 wheel -1"}},
      {"4 text  hello  world ", {"4 text [ hello  world ]"}},
      {"4 text 日本語", {"4 text [日本語]"}},
      {"9 close", {"9 close"}},
      {"9 maximize", {"9 maximize"}},
      {"9 minimize", {"9 minimize"}},
      {"9 shot out dir/a.png  ", {"9 shot [out dir/a.png]"}},
      {"9 dumpvars vars.txt", {"9 dumpvars [vars.txt]"}},
      {"9 quit", {"9 quit"}},
      {"\t7\tquit\t", {"7 quit"}},
      // A '#' that begins a word ends the line, except in text, which is taken whole.
      {"9 close # note", {"9 close"}},
      {"3 move 10 -20\t#x", {"3 move 10,-20"}},
      {"2 key 13 #", {"2 keydown 13", "3 keyup 13"}},
      {"1 wheel up ## twice", {"1 wheel 1"}},
      {"9 shot a#1.png # the end", {"9 shot [a#1.png]"}},
      {"9 dumpvars v.txt\t# vars", {"9 dumpvars [v.txt]"}},
      {"4 text a # b", {"4 text [a # b]"}},
      {"4 compose にほん", {"4 compose [にほん]"}},
      {"4 compose", {"4 compose []"}},
      {"6 touchdown 3 10 20", {"6 touchdown 3@10,20"}},
      {"6 touchmove 3 -1 20", {"6 touchmove 3@-1,20"}},
      {"6 touchup 0 10 20 # lifted", {"6 touchup 0@10,20"}},
      {"8 answer ok", {"8 answer 1 []"}},
      {"8 answer cancel", {"8 answer 0 []"}},
      {"8 answer ok  two words # kept", {"8 answer 1 [ two words # kept]"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.line), c.events) << c.line;
}

TEST(InputScript, SortsByFrameAndTracksPointerInRunOrder) {
  // Lines are out of order; the button takes the pointer position of frame 4, not the
  // position of the line written just before it.
  const std::string script =
      "# header comment\n"
      "\n"
      "10 move 50 60\r\n"
      "   # indented comment\n"
      "4 down L\n"
      "2 move 1 2\n"
      "4 up L\n"
      "2 key 65\n"
      "3 text x\n";
  // Events of one frame keep the order of their lines. So the key up made for frame 3 precedes the
  // text line's event. The button press takes the position 1,2 set in frame 2, not 50,60 from the
  // earlier-written frame 10 line. The CRLF ending is accepted, and the blank and comment lines
  // yield nothing.
  EXPECT_EQ(parse(script),
            (std::vector<std::string>{"2 move 1,2", "2 keydown 65", "3 keyup 65", "3 text [x]",
                                      "4 down 1@1,2", "4 up 1@1,2", "10 move 50,60"}));
}

TEST(InputScript, MalformedLinesNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Every error leaves the event list empty. Line numbers count blank and comment lines.
  // Coordinates must fit the parser's number range, and frames must be non-negative and below a
  // size limit. A '#' joined to a word belongs to it, so 'quit#' is an unknown command, while a
  // separate '#' cuts the arguments short.
  const Case cases[] = {
      {"1 jump", "in.txt:1: unknown command 'jump'"},
      {"# ok\n\n1 move 1", "in.txt:3: missing number"},
      {"1 move 1 2 3", "in.txt:1: extra argument '3'"},
      {"1 move 1 x", "in.txt:1: bad number 'x'"},
      {"1 move 1 2x", "in.txt:1: bad number '2x'"},
      {"1 move 99999999999 0", "in.txt:1: bad number '99999999999'"},
      {"x quit", "in.txt:1: bad frame number 'x'"},
      {"-1 quit", "in.txt:1: bad frame number '-1'"},
      {"99999999999999999999 quit", "in.txt:1: bad frame number '99999999999999999999'"},
      {"9999999999999 quit", "in.txt:1: frame number too large"},
      {"5", "in.txt:1: missing command"},
      {"1 down X", "in.txt:1: bad button 'X' (L, R or M)"},
      {"1 down", "in.txt:1: missing button (L, R or M)"},
      {"1 key 320", "in.txt:1: key code out of range 1-319"},
      {"1 key", "in.txt:1: missing number"},
      {"1 key 13 14", "in.txt:1: extra argument '14'"},
      {"1 wheel left", "in.txt:1: bad wheel direction 'left' (up or down)"},
      {"1 text", "in.txt:1: missing text"},
      {"1 shot   ", "in.txt:1: missing file name"},
      {"1 quit now", "in.txt:1: extra argument 'now'"},
      {"1 move 1 # 2", "in.txt:1: missing number"},
      {"1 shot # a.png", "in.txt:1: missing file name"},
      {"1 quit#", "in.txt:1: unknown command 'quit#'"},
      {"1 touchdown 1 2", "in.txt:1: missing number"},
      {"1 touchup x 1 2", "in.txt:1: bad number 'x'"},
      {"1 touchmove 1 2 3 4", "in.txt:1: extra argument '4'"},
      {"1 answer", "in.txt:1: missing button (ok or cancel)"},
      {"1 answer yes", "in.txt:1: bad button 'yes' (ok or cancel)"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto events = parseInputScript(c.text, "in.txt", error);
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(events.empty()) << c.text;
  }
}

TEST(InputScript, ArbitraryBytesNeverCrash) {
  std::string text;
  // 7919 is odd, so every 256 consecutive values of i cover each byte value once. The parse must
  // end with an error message, not a crash.
  for (int i = 0; i < 4096; ++i) text += static_cast<char>((i * 7919) % 256);
  std::string error;
  parseInputScript(text, "f", error);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace velmora::platform
