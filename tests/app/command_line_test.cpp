/*
 * Checks parseCommandLine against example strings, and joinArguments against that parser. As the
 * cases show, a word starting with - or / becomes an option that takes the next word as its value
 * unless that word is itself an option. Other words get numbered keys from "0". Single or double
 * quotes group a word, and an unclosed quote runs to the end. A repeated option keeps its last
 * value.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One input string and the map it must parse to.
struct ParseCase {
  const char* text;
  ArgumentMap expected;
};

class CommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineTest, Parses) {
  // The text is streamed on failure so that the failing case is named.
  EXPECT_EQ(parseCommandLine(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CommandLineTest,
    ::testing::Values(
        ParseCase{"", {}}, ParseCase{"   ", {}},
        ParseCase{"-fsr /p 1234 'my file'", {{"fsr", ""}, {"p", "1234"}, {"0", "my file"}}},
        ParseCase{"-a -b", {{"a", ""}, {"b", ""}}}, ParseCase{"-a x -a y", {{"a", "y"}}},
        ParseCase{"run 'two words' -x", {{"0", "run"}, {"1", "two words"}, {"x", ""}}},
        ParseCase{"-v \"unclosed value", {{"v", "unclosed value"}}},
        ParseCase{"'unclosed positional -x", {{"0", "unclosed positional -x"}}},
        ParseCase{"a b c", {{"0", "a"}, {"1", "b"}, {"2", "c"}}},
        ParseCase{"  -w   640   demo  ", {{"w", "640"}, {"0", "demo"}}},
        ParseCase{"-q \"it's\" x", {{"q", "it's"}, {"0", "x"}}},
        ParseCase{"\"\" -h", {{"0", ""}, {"h", ""}}}, ParseCase{"--help", {{"-help", ""}}},
        ParseCase{"-", {{"", ""}}}, ParseCase{"-n /", {{"n", ""}, {"", ""}}},
        ParseCase{"-c:123", {{"c:123", ""}}}));

// A word with a space is wrapped in double quotes, or in single quotes if it holds a double quote.
// A path like /games/demo is quoted so it reads back as a positional, while /p, /c:123 and / stay
// bare.
TEST(JoinArgumentsTest, QuotesElementsWithSpaces) {
  EXPECT_EQ(joinArguments({}), "");
  EXPECT_EQ(joinArguments({"demo", "-frames", "3"}), "demo -frames 3");
  EXPECT_EQ(joinArguments({"my game", "-x"}), "\"my game\" -x");
  EXPECT_EQ(joinArguments({"say \"hi\" now"}), "'say \"hi\" now'");
  // A double quote in a word without spaces is left as written.
  EXPECT_EQ(joinArguments({"a\"b"}), "a\"b");
  EXPECT_EQ(joinArguments({"/games/demo", "/p", "/c:123", "/"}), "\"/games/demo\" /p /c:123 /");
}

// Joined words parse back to the same words, with the first one under "0".
TEST(JoinArgumentsTest, RoundTripsThroughTheParser) {
  EXPECT_EQ(
      parseCommandLine(joinArguments({"/games/my game", "-input", "in put.txt", "-headless"})),
      (ArgumentMap{{"0", "/games/my game"}, {"input", "in put.txt"}, {"headless", ""}}));
  EXPECT_EQ(parseCommandLine(joinArguments({"-t", "say \"hi\" now"})),
            (ArgumentMap{{"t", "say \"hi\" now"}}));
  EXPECT_EQ(parseCommandLine(joinArguments({"/games/demo", "-input", "/tmp/in.txt", "/s"})),
            (ArgumentMap{{"0", "/games/demo"}, {"input", "/tmp/in.txt"}, {"s", ""}}));
}

}  // namespace
}  // namespace velmora
