/*
 * Checks the INI parser against a table of texts and their expected section maps, then the typed
 * readers and a randomized run. Each parse fills sections() with a map that, in every row, holds
 * the unnamed section "" for keys before the first header. Parsing again replaces the earlier
 * content. The random run feeds byte mixes in three charsets and checks that value() agrees with
 * sections() for every pair.
 */
#include "config/ini.h"

#include <climits>
#include <random>

#include <gtest/gtest.h>

#include "file/process_state.h"

namespace velmora {
namespace {

using Sections = std::map<std::string, CIni::Section>;

// One table row: name becomes the test suffix, charset tells the parser which multibyte sequences
// to step over whole, and expected is the complete section map after parse.
struct ParseCase {
  const char* name;
  std::string text;
  int charset;
  Sections expected;
};

class IniParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IniParseTest, ParsesToSections) {
  CIni ini(GetParam().charset);
  ini.parse(GetParam().text);
  EXPECT_EQ(ini.sections(), GetParam().expected);
}

// The rows cover comments only at line start, blank trimming, and backslash escapes that are
// removed in sections and keys but kept in values. They also cover a key running onto the next
// line when it has no '=', a later duplicate winning, and text that ends mid-token or at a NUL.
const ParseCase kParseCases[] = {
    {"Empty", "", kCharsetUtf8, {{"", {}}}},
    {"KeysBeforeFirstSection",
     "A=1\n[W]\nB=2",
     kCharsetUtf8,
     {{"", {{"A", "1"}}}, {"W", {{"B", "2"}}}}},
    {"CommentAtLineStart",
     "; WIDTH=100\n  ;x=y\n[W]\nA=1\n",
     kCharsetUtf8,
     {{"", {}}, {"W", {{"A", "1"}}}}},
    {"SemicolonInsideValue",
     "[W]\nWIDTH=100 ; note\n",
     kCharsetUtf8,
     {{"", {}}, {"W", {{"WIDTH", "100 ; note"}}}}},
    {"CrLfLines",
     "[W]\r\nA=1\r\nB = 2 \r\n",
     kCharsetUtf8,
     {{"", {}}, {"W", {{"A", "1"}, {"B", "2"}}}}},
    {"TrimsBlanksAtBothEnds",
     "[W]\n \t key one \t= \t value  two\t \n",
     kCharsetUtf8,
     {{"", {}}, {"W", {{"key one", "value  two"}}}}},
    {"EscapesInSection", "[A\\]B\\\\C]\nk=v\n", kCharsetUtf8, {{"", {}}, {"A]B\\C", {{"k", "v"}}}}},
    {"EscapesInKey", "[W]\na\\=b=c\\=d\n", kCharsetUtf8, {{"", {}}, {"W", {{"a=b", "c\\=d"}}}}},
    {"SectionKeepsLineFeedAndDropsCr",
     "[A\r\nB]\nk=v",
     kCharsetUtf8,
     {{"", {}}, {"A\nB", {{"k", "v"}}}}},
    {"KeyWithoutEqualsRunsOn", "[W]\nA\nB=1\n", kCharsetUtf8, {{"", {}}, {"W", {{"A\nB", "1"}}}}},
    {"KeyAtEndWithoutValue",
     "[W]\nA=1\nLAST",
     kCharsetUtf8,
     {{"", {}}, {"W", {{"A", "1"}, {"LAST", ""}}}}},
    {"ValueAtEndWithoutLineFeed", "[W]\nA= 7 ", kCharsetUtf8, {{"", {}}, {"W", {{"A", "7"}}}}},
    {"LaterDuplicateKeyWins", "[W]\nA=1\nA=2\n", kCharsetUtf8, {{"", {}}, {"W", {{"A", "2"}}}}},
    {"RepeatedSectionKeepsLastOccurrence",
     "[W]\nA=1\n[X]\nB=2\n[W]\nC=3\n",
     kCharsetUtf8,
     {{"", {}}, {"W", {{"C", "3"}}}, {"X", {{"B", "2"}}}}},
    {"UnterminatedSectionHeader", "[W", kCharsetUtf8, {{"", {}}, {"W", {}}}},
    {"EscapeAtEndOfText", "[W]\nA\\", kCharsetUtf8, {{"", {}}, {"W", {{"A", ""}}}}},
    {"StopsAtNul",
     std::string("[W]\nA=1\0B=2\n", 12),
     kCharsetUtf8,
     {{"", {}}, {"W", {{"A", "1"}}}}},
    {"Utf8KeysAndValues",
     "[設定]\n名前 = 値 ;\n",
     kCharsetUtf8,
     {{"", {}}, {"設定", {{"名前", "値 ;"}}}}},
    // 0x95 0x5C is one Shift_JIS character: its trail byte is not a backslash escape.
    {"SjisTrailBackslashInKeyAndSection",
     "[\x95\x5C]\n\x95\x5C=\x95\x5C\n",
     kCharsetSjis,
     {{"", {}}, {"\x95\x5C", {{"\x95\x5C", "\x95\x5C"}}}}},
    {"SjisCharacterStartsKey", "\x82\xA0=1\n", kCharsetSjis, {{"", {{"\x82\xA0", "1"}}}}},
    {"TruncatedMultibyteAtEnd",
     "[W]\nA=\xE3\x81",
     kCharsetUtf8,
     {{"", {}}, {"W", {{"A", "\xE3\x81"}}}}},
};

// The generator turns each row's name into the parameter suffix, so row names must be unique and
// usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, IniParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniTest, ParseReplacesEarlierContent) {
  CIni ini(kCharsetUtf8);
  ini.parse("[W]\nA=1\n");
  ini.parse("[X]\nB=2\n");
  EXPECT_EQ(ini.value("W", "A"), "");
  EXPECT_EQ(ini.value("X", "B"), "2");
}

// An empty value makes intOr and boolOr fall back, but valueOr returns it unchanged. intOr takes
// the leading number, so "100 ; note" gives 100 and " -12abc" gives -12; it clamps to INT_MAX and
// INT_MIN, and reads text without digits as 0. boolOr is true for any non-zero number.
TEST(IniTest, TypedReadersUseFallbackOnlyForMissingOrEmpty) {
  CIni ini(kCharsetUtf8);
  ini.parse(
      "[W]\nEMPTY=\nNOTE=100 ; note\nNEG= -12abc\nWORD=abc\nHUGE=99999999999\n"
      "LOW=-99999999999\nPLUS=+5\nZERO=0\nTWO=2\n");
  EXPECT_EQ(ini.valueOr("W", "EMPTY", "fb"), "");
  EXPECT_EQ(ini.valueOr("W", "MISSING", "fb"), "fb");
  EXPECT_EQ(ini.valueOr("NOSECTION", "EMPTY", "fb"), "fb");
  EXPECT_EQ(ini.intOr("W", "EMPTY", 800), 800);
  EXPECT_EQ(ini.intOr("W", "MISSING", 800), 800);
  EXPECT_EQ(ini.intOr("W", "NOTE", 800), 100);
  EXPECT_EQ(ini.intOr("W", "NEG", 800), -12);
  EXPECT_EQ(ini.intOr("W", "WORD", 800), 0);
  EXPECT_EQ(ini.intOr("W", "HUGE", 0), INT_MAX);
  EXPECT_EQ(ini.intOr("W", "LOW", 0), INT_MIN);
  EXPECT_EQ(ini.intOr("W", "PLUS", 0), 5);
  EXPECT_TRUE(ini.boolOr("W", "EMPTY", true));
  EXPECT_FALSE(ini.boolOr("W", "ZERO", true));
  EXPECT_FALSE(ini.boolOr("W", "WORD", true));
  EXPECT_TRUE(ini.boolOr("W", "TWO", false));
}

// Arbitrary bytes are always accepted; the sanitizers watch for reads past the end.
TEST(IniTest, ArbitraryBytesNeverFail) {
  // The bytes the parser treats specially, plus a few high bytes. About one pick in four is XORed
  // with a random byte so that other values appear too. The size minus one leaves out the
  // terminating NUL.
  static constexpr char kBytes[] = "[]=;\\\n\r \x81\xE3\x8E";
  // A fixed seed makes every run feed the same texts, so a failure repeats.
  std::mt19937 random(1234);
  for (int charset : {kCharsetSjis, kCharsetEucJp, kCharsetUtf8}) {
    CIni ini(charset);
    for (int round = 0; round < 300; ++round) {
      std::string text(random() % 64, '\0');
      for (char& c : text) {
        c = static_cast<char>(kBytes[random() % (sizeof kBytes - 1)] ^
                              (random() % 4 == 0 ? random() % 256 : 0));
      }
      ini.parse(text);
      for (const auto& [section, keys] : ini.sections()) {
        for (const auto& [key, value] : keys) EXPECT_EQ(ini.value(section, key), value);
      }
    }
  }
}

}  // namespace
}  // namespace velmora
