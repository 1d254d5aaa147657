/*
 * Checks the multibyte helpers and the code conversions for the Shift_JIS, EUC-JP and UTF-8
 * charsets. The lead-byte width from leadExtra decides how countCharacters, replaceAll and
 * toUpperMultibyte step through text. Stepping by that width keeps a trail byte such as 0x5C from
 * being taken for a backslash or a letter. The conversion tests cover round trips between UTF-8,
 * UTF-16, CP932 Shift_JIS, EUC-JP and escape-based JIS. They also cover what replaces malformed or
 * unmappable input, and which source and target pairs come back unchanged.
 */
#include "file/encoding.h"

#include <gtest/gtest.h>

#include "file/process_state.h"

namespace velmora {
namespace {

TEST(LeadExtra, FollowsEachCharsetsLeadByteRule) {
  struct Case {
    unsigned char byte;
    int charset;
    int extra;
  };
  // Shift_JIS gives 0 for 0x80 and for 0xA0–0xDF, and 1 for 0x81–0x9F and 0xE0–0xFC. EUC-JP gives
  // 1 for 0x8E and 0xA1–0xF4, and 0 for 0x8F. UTF-8 counts the leading one bits less one: 0xF0 has
  // four, so 3; 0xFC has six, so 5; 0xFF gives 7. Continuation bytes 0x80–0xBF give 0. Charset 7
  // matches no rule and gives 0.
  const Case cases[] = {
      {0x41, kCharsetSjis, 0},  {0x5C, kCharsetSjis, 0},
      {0x80, kCharsetSjis, 0},  {0x81, kCharsetSjis, 1},
      {0x9F, kCharsetSjis, 1},  {0xA0, kCharsetSjis, 0},
      {0xB1, kCharsetSjis, 0},  {0xDF, kCharsetSjis, 0},
      {0xE0, kCharsetSjis, 1},  {0xFC, kCharsetSjis, 1},
      {0xFD, kCharsetSjis, 0},  {0x8E, kCharsetEucJp, 1},
      {0x8F, kCharsetEucJp, 0}, {0xA0, kCharsetEucJp, 0},
      {0xA1, kCharsetEucJp, 1}, {0xF4, kCharsetEucJp, 1},
      {0xF5, kCharsetEucJp, 0}, {0x7F, kCharsetUtf8, 0},
      {0x80, kCharsetUtf8, 0},  {0xBF, kCharsetUtf8, 0},
      {0xC3, kCharsetUtf8, 1},  {0xE3, kCharsetUtf8, 2},
      {0xF0, kCharsetUtf8, 3},  {0xFC, kCharsetUtf8, 5},
      {0xFF, kCharsetUtf8, 7},  {0x95, 7, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leadExtra(c.byte, c.charset), c.extra)
        << "byte " << int(c.byte) << " charset " << c.charset;
  }
}

TEST(CountCharacters, StepsOverMultibyteCharactersAndNeverPastTheEnd) {
  EXPECT_EQ(countCharacters("あいう", kCharsetUtf8), 3u);
  // In Shift_JIS, 0x95 takes 0x5C as its trail byte, so a, 表 and b make 3. In UTF-8 the same 0x95
  // is a stray continuation byte and counts alone, which makes 4.
  EXPECT_EQ(countCharacters("a\x95\x5C"
                            "b",
                            kCharsetSjis),
            3u);
  EXPECT_EQ(countCharacters("a\x95\x5C"
                            "b",
                            kCharsetUtf8),
            4u);
  EXPECT_EQ(countCharacters("\xA4\xA2x", kCharsetEucJp), 2u);
  EXPECT_EQ(countCharacters("ab\xE3", kCharsetUtf8), 3u);  // truncated character counts once
  EXPECT_EQ(countCharacters("", kCharsetSjis), 0u);
}

TEST(ReplaceAll, SkipsOccurrencesStartingOnATrailByte) {
  struct Case {
    std::string text, search, replacement;
    int charset;
    std::string expected;
  };
  // Under UTF-8, 0x95 is one byte on its own, so the 0x5C after it is a free backslash and is
  // replaced too. An empty search string changes nothing rather than matching everywhere.
  const Case cases[] = {
      {"a\\b\\c", "\\", "/", kCharsetSjis, "a/b/c"},
      {"\x95\x5C\\x", "\\", "/", kCharsetSjis, "\x95\x5C/x"},  // 表 keeps its 0x5C
      {"\x95\x5C\\x", "\\", "/", kCharsetUtf8, "\x95//x"},
      {"aaa", "a", "aa", kCharsetUtf8, "aaaaaa"},  // continues after each replacement
      {"abc", "", "x", kCharsetUtf8, "abc"},
      {"ab", "abc", "x", kCharsetUtf8, "ab"},
      {"xあx", "x", "", kCharsetUtf8, "あ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replaceAll(c.text, c.search, c.replacement, c.charset), c.expected) << c.text;
  }
}

TEST(ToUpperMultibyte, UpperCasesAsciiOnly) {
  EXPECT_EQ(toUpperMultibyte("utf-8", kCharsetUtf8), "UTF-8");
  // The trail byte 0x61 ('a') of this Shift_JIS character stays as it is.
  EXPECT_EQ(toUpperMultibyte("a\x83"
                             "a",
                             kCharsetSjis),
            "A\x83"
            "a");
  // The full-width ｓ is a multibyte character in UTF-8, so it stays lower case while the ASCII
  // letters after it are raised.
  EXPECT_EQ(toUpperMultibyte("ｓjis", kCharsetUtf8), "ｓJIS");
}

TEST(Conversion, Utf8AndUtf16RoundTripIncludingSurrogates) {
  // 😀 is outside the BMP, so it becomes a surrogate pair of two UTF-16 units and must join back
  // into one character on the way back.
  const std::string text = "a€あ😀";
  const std::u16string units = utf8ToUtf16(text);
  EXPECT_EQ(units, u"a€あ😀");
  EXPECT_EQ(utf16ToUtf8(units), text);
}

TEST(Conversion, MalformedInputDecodesAroundTheBadBytes) {
  // Each bad or cut-off byte gets its own U+FFFD, so the two bytes of the unfinished three-byte
  // sequence give two replacements.
  EXPECT_EQ(utf8ToUtf16("a\xFF"
                        "b\xE3\x81"),
            u"a\uFFFDb\uFFFD\uFFFD");
  EXPECT_EQ(utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong '/'
  // A lone high surrogate with nothing after it becomes the three UTF-8 bytes of U+FFFD, and the x
  // after it is kept.
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
  // An unassigned double-byte code is one character; a byte that cannot be a trail
  // byte is read again on its own.
  EXPECT_EQ(sjisToUtf8("a\x85\x40"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A space cannot be a Shift_JIS trail byte, so 0x82 alone becomes U+FFFD and the space is
  // decoded again as ASCII.
  EXPECT_EQ(sjisToUtf8("a\x82 b"), "a\xEF\xBF\xBD b");
  EXPECT_EQ(convertCode("\xA9\xA1"
                        "a",
                        kCodeEucJp, kCodeUtf8),
            "\xEF\xBF\xBD"
            "a");
  // A lead byte at the very end with no trail byte is replaced, not dropped.
  EXPECT_EQ(sjisToUtf8("a\x82"), "a\xEF\xBF\xBD");
}

TEST(Conversion, Cp932MappingIncludesNecAndIbmExtensions) {
  struct Case {
    std::string utf8, sjis;
  };
  // Each pair is checked in both directions, so the CP932 table must map these code points back to
  // the same bytes.
  const Case cases[] = {
      {"abc", "abc"},     {"あ", "\x82\xA0"}, {"表", "\x95\x5C"}, {"①", "\x87\x40"},  // NEC row 13
      {"ⅰ", "\xFA\x40"},   // IBM extension
      {"纊", "\xFA\x5C"},  // IBM kanji
      {"～", "\x81\x60"},  // the CP932 wave dash is U+FF5E
      {"ｱ", "\xB1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8ToSjis(c.utf8), c.sjis) << c.utf8;
    EXPECT_EQ(sjisToUtf8(c.sjis), c.utf8) << c.utf8;
  }
}

TEST(Conversion, UnmappableCharactersToShiftJis) {
  // Private-use code points are dropped with no output. Other unmappable characters become '?',
  // one per UTF-16 unit, which is why 😀 gives two.
  EXPECT_EQ(utf16ToSjis(u"\uE000"), "");
  EXPECT_EQ(utf16ToSjis(u"a\uE000b\uF8FF"), "ab");
  EXPECT_EQ(utf16ToSjis(u"\u20AC"), "?");
  EXPECT_EQ(utf16ToSjis(u"x\u20ACy\u00E9"), "x?y?");
  EXPECT_EQ(utf16ToSjis(u"😀"), "??");  // one '?' per code unit
}

TEST(ConvertCode, LegacyJapaneseCodesRoundTrip) {
  const std::string utf8 = "ABC漢字①ⅰ纊ｱ～\r\n";
  const std::string sjis = convertCode(utf8, kCodeUtf8, kCodeSjis);
  EXPECT_EQ(sjis, utf8ToSjis(utf8));
  const std::string euc = convertCode(sjis, kCodeSjis, kCodeEucJp);
  EXPECT_EQ(convertCode("①", kCodeUtf8, kCodeEucJp), "\xAD\xA1");
  EXPECT_EQ(convertCode(euc, kCodeEucJp, kCodeSjis), sjis);
  const std::string jis = convertCode(sjis, kCodeSjis, kCodeJis);
  // JIS output must be 7-bit, so no byte of 0x80 or above may appear in it.
  EXPECT_EQ(jis.find('\x80'), std::string::npos);
  EXPECT_NE(jis.find("\x1B$B"), std::string::npos);
  EXPECT_NE(jis.find("\x1B(I"), std::string::npos);
  // The output switches back to ASCII before the final line end.
  EXPECT_EQ(jis.substr(jis.size() - 5), "\x1B(B\r\n");
  EXPECT_EQ(convertCode(jis, kCodeJis, kCodeUtf8), utf8);
  EXPECT_EQ(convertCode(jis, kCodeJis, kCodeEucJp), euc);
}

TEST(ConvertCode, JisEscapesAndMalformedPairs) {
  EXPECT_EQ(convertCode("\x1B$B$\"\x1B(Bx", kCodeJis, kCodeUtf8), "あx");
  // A lone byte left in double-byte mode decodes to U+FFFD.
  EXPECT_EQ(convertCode("\x1B$B$", kCodeJis, kCodeUtf8), "\xEF\xBF\xBD");
  // An escape that is not a known designation passes through as plain bytes.
  EXPECT_EQ(convertCode("a\x1BZ", kCodeJis, kCodeUtf8), "a\x1BZ");
}

TEST(ConvertCode, Utf16ByteOrdersAndUnsupportedPairs) {
  EXPECT_EQ(convertCode("aあ", kCodeUtf8, kCodeUtf16BE), std::string("\x00"
                                                                     "a\x30\x42",
                                                                     4));
  EXPECT_EQ(convertCode("aあ", kCodeUtf8, kCodeUtf16LE), std::string("a\x00\x42\x30", 4));
  // The odd trailing byte 0x99 is not a whole UTF-16 unit and is dropped.
  EXPECT_EQ(convertCode(std::string("a\x00\x42\x30\x99", 5), kCodeUtf16LE, kCodeUtf8), "aあ");
  // An ASCII source is decoded as Shift_JIS, so 0x82 0xA0 still becomes あ.
  EXPECT_EQ(convertCode("\x82\xA0", kCodeAscii, kCodeUtf8), "あ");
  EXPECT_EQ(convertCode("\x82\xA0", kCodeSjis, kCodeSjis), "\x82\xA0");
  // Pairs that are not converted, such as a same-code pair, a UTF-32 target or the unknown code 6,
  // return the input bytes unchanged.
  EXPECT_EQ(convertCode("\x82\xA0", kCodeSjis, kCodeUtf32LE), "\x82\xA0");
  EXPECT_EQ(convertCode("\x82\xA0", 6, kCodeUtf8), "\x82\xA0");
  EXPECT_EQ(convertCode("", kCodeSjis, kCodeUtf8), "");
}

}  // namespace
}  // namespace velmora
