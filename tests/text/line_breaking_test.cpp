// Line breaking in both charsets: letter runs and word parts, hanging and moving back of
// characters that must not begin a line, carrying of those that must not end one, and
// indents after opening brackets.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/text_layer_fixture.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

class LineBreaking : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Charsets, LineBreaking, ::testing::Values(kCharsetSjis, kCharsetUtf8),
                         [](const auto& info) {
                           return info.param == kCharsetSjis ? std::string("ShiftJis")
                                                             : std::string("Utf8");
                         });

// Area 100 wide: five full-width or ten ASCII characters a line.
TEST_P(LineBreaking, BreaksBetweenBlocksOnly) {
  struct Case {
    const char* text;
    bool hung;
    Lines lines;
  };
  const Case cases[] = {
      {"あいうえおかき", true, {"あいうえお", "かき"}},
      // A letter run is one block; digits and punctuation stand alone. Ending exactly at
      // the right edge stays on the line.
      {"ab12cdefgh", true, {"ab12cdefgh"}},
      {"ab12cdefghi", true, {"ab12", "cdefghi"}},
      {"1234567890!", true, {"1234567890!"}},
      // 。 hangs past the edge, or pulls the previous block down with it.
      {"あいうえお。か", true, {"あいうえお。", "か"}},
      {"あいうえお。か", false, {"あいうえ", "お。か"}},
      // The second of two closers cannot hang after the first: both move down with the
      // block before them.
      {"あいうえお」。", true, {"あいうえ", "お」。"}},
      // An explicit new line is a line start where nothing is moved or hung.
      {"あ\n。", true, {"あ", "。"}},
      {"\n\nあ", true, {"", "", "あ"}},
      // 「 goes down with the block that did not fit; a line keeps one block.
      {"あいうえ「か", true, {"あいうえ", "「か"}},
      {"あいう「「か", true, {"あいう", "「「か"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::TextFixture f(GetParam());
    CTextProperty p = f.property();
    p.hung = c.hung;
    f.setProperty(p);
    EXPECT_GE(f.add(c.text), 0);
    EXPECT_EQ(f.lines(), c.lines);
  }
}

TEST_P(LineBreaking, LoneBlockThatCannotEndALineStays) {
  test::TextFixture f(GetParam(), 20.0f);
  f.add("「あ");
  EXPECT_EQ(f.lines(), (Lines{"「", "あ"}));
}

TEST_P(LineBreaking, WordPartsJoinIntoBlocks) {
  test::TextFixture f(GetParam(), 60.0f);
  f.layer().setWordParts(textCharSet(f.text("あいう"), f.charset()));
  f.add("かあいうえ");
  EXPECT_EQ(f.lines(), (Lines{"か", "あいう", "え"}));
  // Letters are no longer runs of their own: a word may break anywhere.
  test::TextFixture g(GetParam(), 60.0f);
  g.layer().setWordParts(textCharSet(g.text("あ"), g.charset()));
  g.add("abcdefgh");
  EXPECT_EQ(g.lines(), (Lines{"abcdef", "gh"}));
}

TEST_P(LineBreaking, IndentHoldsUntilTheCloser) {
  test::TextFixture f(GetParam());
  f.layer().setIndent(CTextLayer::indentPairs(f.text("「」"), f.charset()), 0, false);
  f.add("あ「いうえおかきく」けこさしす");
  EXPECT_EQ(f.lines(), (Lines{"あ「いうえ", "おかき", "く」け", "こさしす"}));
  EXPECT_EQ(f.charAt(5).first, 40.0f);  // お after the spacer
  EXPECT_EQ(f.charAt(11).first, 0.0f);  // こ: the indent has ended
  EXPECT_TRUE(f.layer().getIndentPositions().empty());
}

TEST_P(LineBreaking, IndentEndsWhenTheBlockCannotFollowIt) {
  test::TextFixture f(GetParam());
  f.layer().setIndent(CTextLayer::indentPairs(f.text("「」"), f.charset()), 0, false);
  f.add("「あabcdefghi");
  EXPECT_EQ(f.lines(), (Lines{"「あ", "abcdefghi"}));
  EXPECT_EQ(f.charAt(2).first, 0.0f);
  EXPECT_TRUE(f.layer().getIndentClosers().empty());
}

TEST_P(LineBreaking, IndentNestAndRange) {
  struct Case {
    const char* text;
    int range;
    bool nest;
    std::size_t levels;
  };
  const Case cases[] = {
      {"「あ「い", 0, false, 1},    // nest off: no second level
      {"「あ「い」", 0, false, 0},  // and the first closer ends the indent
      {"「あ「い", 0, true, 2},    {"「あ「い」", 0, true, 1},
      {"あい「", 3, false, 1},      // third character of the line
      {"あいうえ「", 3, false, 0},  // fifth: too far in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::TextFixture f(GetParam(), 200.0f);
    f.layer().setIndent(CTextLayer::indentPairs(f.text("「」"), f.charset()), c.range, c.nest);
    f.add(c.text);
    EXPECT_EQ(f.layer().getIndentPositions().size(), c.levels);
  }
}

TEST_P(LineBreaking, OpenIndentContinuesOnNewLinesAndPages) {
  test::TextFixture f(GetParam());
  f.layer().setIndent(CTextLayer::indentPairs(f.text("「」"), f.charset()), 0, false);
  f.add("「あ\nい");
  EXPECT_EQ(f.charAt(2).first, 20.0f);
  f.layer().clearText({});
  f.layer().addText(f.text("う"));
  EXPECT_EQ(f.charAt(0).first, 20.0f);
}

// An opener that must not end a line, alone after the indent spacer, with a block that
// does not fit after it: carrying it would rebuild the same line until the page is full.
TEST_P(LineBreaking, CarryDoesNotRepeatTheSameIndentedLine) {
  test::TextFixture f(GetParam());
  f.layer().setIndent(CTextLayer::indentPairs(f.text("「」"), f.charset()), 0, false);
  f.add("あいう「え「か");
  EXPECT_EQ(f.lines(), (Lines{"あいう「え", "「", "か"}));
  EXPECT_EQ(f.charAt(6).first, 80.0f);
}

}  // namespace
}  // namespace velmora
