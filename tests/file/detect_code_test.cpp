#include <gtest/gtest.h>

#include <string>

#include "file/encoding.h"

namespace velmora {
namespace {

using namespace std::string_literals;

int detect(const std::string& text) { return detectCode(text, text.size()); }

TEST(DetectCode, MarksNulsAndEscapes) {
  struct Case {
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"", kCodeNone},
      {"\x00\x00\xFE\xFF"
       "a"s,
       kCodeUtf32BE},
      {"\xFF\xFE\x00\x00"
       "a"s,
       kCodeUtf32LE},
      {"\xEF\xBB\xBF\x82\xA0\x00\x00", kCodeUtf8},  // the mark wins whatever follows
      {"\xFE\xFF\x00"
       "a"s,
       kCodeUtf16BE},
      {"\xFF\xFE"
       "a\x00"s,
       kCodeUtf16LE},
      {"\x00\x00\x00"
       "a"s,
       kCodeUtf32BE},                 // NUL pair at offset 0
      {"ab\x00\x00"s, kCodeUtf32LE},  // at offset 2
      {"a\x00"
       "b\x00"
       "c\x00"s,
       kCodeUtf16LE},  // NULs at odd offsets
      {"\x00"
       "a\x00"
       "b"s,
       kCodeUtf16BE},
      {"a\x00\x00"
       "b"s,
       kCodeUtf16BE},  // odd pair offset: even and odd NULs tie
      {"ab\x1B$Bcd", kCodeJis},
      {"\x1B(I1", kCodeJis},
      {"x\x1B$(D", kCodeJis},
      {"plain ASCII text\r\n", kCodeAscii},
      {"shift in \x0F", kCodeJis},
      {"escape \x1B alone", kCodeAscii},
  };
  for (const Case& c : cases) EXPECT_EQ(detect(c.text), c.code) << testing::PrintToString(c.text);
}

TEST(DetectCode, LimitCutsTheText) {
  EXPECT_EQ(detectCode("abc", 0), kCodeNone);
  EXPECT_EQ(detectCode("abc\x82\xA0", 3), kCodeAscii);
  EXPECT_EQ(detectCode("ab\x00\x00"s, 3), kCodeUtf16BE);
}

TEST(DetectCode, TellsJapaneseCodesApart) {
  const std::string samples[] = {
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\r\n",
      "「おはよう」と彼女は言った。今日も学校に行かなければならない。",
      "ボタンをクリックしてください",
      "私",
      "漢",
      "①②③は記号",
      "[WINDOWS]\nBOOT=メイン.iet\nTITLE=テストゲーム\n",
  };
  for (const std::string& utf8 : samples) {
    EXPECT_EQ(detect(utf8), kCodeUtf8) << utf8;
    EXPECT_EQ(detect(convertCode(utf8, kCodeUtf8, kCodeSjis)), kCodeSjis) << utf8;
    EXPECT_EQ(detect(convertCode(utf8, kCodeUtf8, kCodeEucJp)), kCodeEucJp) << utf8;
  }
}

TEST(DetectCode, ACharacterCutByTheExaminedWindowIsNotMalformed) {
  // Padding moves the end of the 256 examined bytes through the second Japanese word.
  for (size_t pad = 250; pad < 256; ++pad) {
    const auto text = [pad](int code) {
      return convertCode("日", kCodeUtf8, code) + std::string(pad, 'a') +
             convertCode("本語です", kCodeUtf8, code);
    };
    EXPECT_EQ(detect(text(kCodeUtf8)), kCodeUtf8) << pad;
    EXPECT_EQ(detect(text(kCodeSjis)), kCodeSjis) << pad;
    EXPECT_EQ(detect(text(kCodeEucJp)), kCodeEucJp) << pad;
  }
}

TEST(DetectCode, TiesPreferEucThenShiftJis) {
  // Half-width katakana in Shift_JIS are also well-formed EUC-JP pairs of rare kanji.
  EXPECT_EQ(detect("\xB1\xB2"), kCodeEucJp);
}

TEST(DetectCode, EqualScoresFallBackToLineEndsAndCharsetNames) {
  // A lone 0x80 is malformed in all three codes, so every score is the same.
  struct Case {
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"\x80", kCodeSjis},
      {"\x80\r", kCodeSjis},
      {"charset=UTF-8 \x80", kCodeUtf8},
      {"euc-jp then UTF-8 \x80", kCodeEucJp},
      {"Shift_JIS, UTF-8 \x80", kCodeSjis},
      {"UTF-8\r\x80", kCodeSjis},
      {"UTF-8\n\x80", kCodeEucJp},
      {"a\r\n\x80", kCodeSjis},
      {"a\n\r\x80", kCodeSjis},
  };
  for (const Case& c : cases) EXPECT_EQ(detect(c.text), c.code) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace velmora
