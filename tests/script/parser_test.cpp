// Scenario text to tag records: texts, tags, quoting, comments, escapes, line commands,
// labels, directives, inserted texts and "lua" tags, in both program charsets.

#include <gtest/gtest.h>

#include "file/encoding.h"
#include "script/test_support.h"

namespace velmora {
namespace {

using test::makeIni;
using test::parseText;

// Cases in this table must parse without any error.
struct Case {
  const char* name;
  const char* text;
  const char* dump;
};

class ParserCases : public ::testing::TestWithParam<Case> {};

TEST_P(ParserCases, ProducesTags) {
  const Case& c = GetParam();
  const test::ParseResult result = parseText(c.text);
  EXPECT_EQ(result.dump, c.dump) << c.text;
  // The message after << is only evaluated when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
}

// Labels come first in the dump as "*name index", sorted by name; a label at the end points one
// past the last tag, as *end does with 2. Plain text becomes print tags with a data parameter. A
// bare word on its own line becomes a tag unless it is escaped. Each autoinsert target adds its
// command at that position: lineend after each text line, blankline for empty lines, linehead
// before the line. Inserted text takes the line of the place it was inserted into, and inserts
// nothing further of its own.
const Case kCases[] = {
    {"WordAloneIsTag", "Hello\n", "0 1 Hello\n"},
    {"WordAtEndOfFileIsTag", "Hello", "0 1 Hello\n"},
    {"EscapedLetterIsText", "\\Hello world\n", "0 1 print data=\"Hello world\"\n"},
    {"SemicolonEndsText", "あ;い\n", "0 1 print data=\"あ\"\n"},
    {"EscapedSemicolonKept", "あ\\;い\n", "0 1 print data=\"あ;い\"\n"},
    {"SlashesEndText", "あ//い\nう", "0 1 print data=\"あ\"\n1 2 print data=\"う\"\n"},
    {"LeadingSpacesDropped", "   あ い\n", "0 1 print data=\"あ い\"\n"},
    {"SpacesOnlyLine", "    \n", ""},
    {"EscapedSpaceStartsText", "\\ x\n", "0 1 print data=\" x\"\n"},
    {"SpacesBeforeEscapedSpace", "  \\ x\n", "0 1 print data=\" x\"\n"},
    {"TabsAndReturnsVanish", "あ\tい\r\n", "0 1 print data=\"あい\"\n"},
    {"TextThenTag", "あ[r]\nい", "0 1 print data=\"あ\"\n1 1 r\n2 2 print data=\"い\"\n"},
    {"MarkerSplitsText", "1@2", "0 1 print data=\"1\"\n1 1 @\n2 1 print data=\"2\"\n"},
    {"BackslashJoinsLines", "あ\\\nい\n", "0 2 print data=\"あ\\nい\"\n"},
    {"EscapedMarkerAndBracket", "1\\@\\[2\n", "0 1 print data=\"1@[2\"\n"},
    {"TagParameters", "[jump file=a.iet label=start]", "0 1 jump file=\"a.iet\" label=\"start\"\n"},
    {"PositionalParameters", "[foo x y z=1]", "0 1 foo 0=\"x\" 1=\"y\" z=\"1\"\n"},
    {"PositionalBeforeClose", "[foo x ]", "0 1 foo 0=\"x\"\n"},
    {"QuotedValueKeepsEverything", "[t a=\"x ]y;z\nw\" b=2]", "0 2 t a=\"x ]y;z\\nw\" b=\"2\"\n"},
    {"EscapedQuoteInValue", "[t a=\"x\\\"y\"]", "0 1 t a=\"x\\\"y\"\n"},
    {"UnquotedValueComment", "[tag a=1;2]\nb=3]", "0 2 tag a=\"1\" b=\"3\"\n"},
    {"RepeatedKeyReplaces", "[t a=1 a=2]", "0 1 t a=\"2\"\n"},
    {"SpacesAroundEquals", "[t a = 1\n b= \"2\" ]", "0 2 t a=\"1\" b=\"2\"\n"},
    {"EmptyValue", "[t a= ]", "0 1 t a=\"\"\n"},
    {"TabEndsName", "[r\t]", "0 1 r\n"},
    {"EmptyBrackets", "[][ ]", ""},
    {"EmptyNameWithParameters", "[\n a=2]", "0 2  a=\"2\"\n"},
    {"UnclosedTagDropped", "[t a=1", ""},
    {"UnclosedQuoteDropped", "[t a=\"1]\n", ""},
    {"OpenBracketAtEnd", "[", ""},
    {"BlockComment", "/* a\nb */あ\n", "0 2 print data=\"あ\"\n"},
    {"UnclosedBlockComment", "あ/* never closed\n[r]", "0 2 print data=\"あ\"\n"},
    {"CommentInsideTag", "[t /* c */ a=1 // rest\n b=2]", "0 2 t a=\"1\" b=\"2\"\n"},
    {"Label", "*start\n[a]\n", "*start 0\n0 2 a\n"},
    {"LabelRedefined", "*s\n[a]\n*s\n[b]\n*end", "*end 2\n*s 1\n0 2 a\n1 4 b\n"},
    {"LabelWithSpaces", "*  x  ignored,args\n[a]", "*x 0\n0 2 a\n"},
    {"LuaScript", "[lua]print(1)\n[r];x\n[/lua][r]",
     "0 1 lua script=\"print(1)\\n[r];x\\n\"\n1 3 r\n"},
    {"LuaWithoutEnd", "[lua a=1]x=1\n[r]", "0 1 lua a=\"1\" script=\"x=1\\n[r]\"\n"},
    {"AutoinsertLineEnd", "[&autoinsert target=lineend command=r]\nあ\nい[x]\n",
     "0 2 print data=\"あ\"\n1 2 r\n2 3 print data=\"い\"\n3 3 x\n"},
    {"AutoinsertBlankLine", "[&autoinsert target=blankline command=p]\n\nあ\n\n",
     "0 2 p\n1 3 print data=\"あ\"\n2 4 p\n"},
    {"AutoinsertLineHead", "[&autoinsert target=linehead command=\"[s]\"]\nあ[r]い\n",
     "0 2 s\n1 2 print data=\"あ\"\n2 2 r\n3 2 print data=\"い\"\n"},
    {"AutoinsertOtherTargetIgnored", "[&autoinsert target=foo command=r]\nあ\n",
     "0 2 print data=\"あ\"\n"},
    {"AutoinsertCleared",
     "[&autoinsert target=lineend command=r]\n[&autoinsert target=lineend]\nあ\n",
     "0 3 print data=\"あ\"\n"},
    {"InsertedTextCannotInsert", "[&autoinsert target=lineend command=\"あ\n\"]\nい\n",
     "0 3 print data=\"い\"\n1 3 print data=\"あ\"\n"},
    {"InsertedLineFeedsAdvanceLine", "[&autoinsert target=lineend command=\"[a]\n\"]\nい\n[b]",
     "0 3 print data=\"い\"\n1 3 a\n2 5 b\n"},
    {"ScpSupport",
     "[&scpsupport mode=add char=。 command=r]\n[&scpsupport mode=addsp command=@x]\n"
     "あ。\nい\n[&scpsupport]\nう\n",
     "0 3 print data=\"あ。\"\n1 3 r\n2 4 print data=\"い\"\n3 4 @\n4 6 print data=\"う\"\n"},
    {"ScpSupportAppends",
     "[&scpsupport mode=add command=a]\n[&scpsupport mode=add command=b]\nい\n",
     "0 3 print data=\"い\"\n1 3 a\n2 3 b\n"},
    {"LineTagOff", "[&linetag allow=0]\nHello@World\n",
     "0 2 print data=\"Hello\"\n1 2 @\n2 2 print data=\"World\"\n"},
    {"LineTagPrefix", "[&linetag allow=1 prefix=#]\n#foo\nHello world\n*lab\n",
     "*lab 2\n0 2 foo\n1 3 print data=\"Hello world\"\n"},
    {"LineTagBackToLetters", "[&linetag allow=0]\n[&linetag allow=1]\nfoo\n", "0 3 foo\n"},
    {"DirectiveAsLineCommand", "&autoinsert\nfoo\n", "0 2 foo\n"},
    {"InternalNamesFromTextAreKept", "[x a=\x0b]", "0 1 x a=\"\\x0b\"\n"},
};

INSTANTIATE_TEST_SUITE_P(Text, ParserCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each error case expects exactly one message, alongside whatever tags survive.
struct ErrorCase {
  const char* name;
  const char* text;
  const char* dump;
  const char* error;
};

class ParserErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParserErrors, RecordsMessage) {
  const ErrorCase& c = GetParam();
  const test::ParseResult result = parseText(c.text);
  EXPECT_EQ(result.dump, c.dump);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0], c.error);
}

// A line command needs tag.ini to name its arguments, and a trailing space already counts as an
// argument. Without tag.ini the line is dropped with a message, and the tags around it are kept.
const ErrorCase kErrorCases[] = {
    {"LineTagWithoutTagIni", "[a]\nHello world\n[b]", "0 1 a\n1 3 b\n",
     "(2): スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、"
     "無視されます。"},
    {"TrailingSpaceIsAnArgument", "foo \n", "",
     "(1): スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、"
     "無視されます。"},
    {"UnknownDirective", "\n[&foo a=1]", "",
     "(2): 未知のプリプロセッサ &foo が見つかりました。無視されます。"},
    {"ScpSupportBadMode", "[&scpsupport mode=bad]", "",
     "(1): &scpsupport modeパラメータが不正です。"},
    {"ScpSupportNoMode", "[&scpsupport char=x]", "", "(1): &scpsupport modeパラメータが不正です。"},
};

INSTANTIATE_TEST_SUITE_P(Text, ParserErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A tag.ini section names the positional arguments of a line command in order. "msg Alice,
// Hello;x" splits at the comma and keeps the leading space. The semicolon does not start a comment
// there, and the carriage return is dropped. A command with no arguments, like "one", needs
// nothing more than its section.
TEST(LineTags, ArgumentsNamedByTagIni) {
  auto ini = makeIni("[msg]\n0=name\n1=text\n[one]\n0=v\n");
  const test::ParseResult ok = parseText("msg Alice, Hello;x\r\none\n", 2, ini);
  EXPECT_EQ(ok.dump, "0 1 msg name=\"Alice\" text=\" Hello;x\"\n1 2 one\n");
  EXPECT_TRUE(ok.errors.empty());

  const char* missing =
      "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つから"
      "ないか、不足しているため、無視されます。";
  const test::ParseResult bad = parseText("msg a,b,c\nother x\none y\n", 2, ini);
  EXPECT_EQ(bad.dump, "0 3 one v=\"y\"\n");
  ASSERT_EQ(bad.errors.size(), 2u);
  EXPECT_EQ(bad.errors[0], std::string("(1): ") + missing);
  EXPECT_EQ(bad.errors[1], std::string("(2): ") + missing);
}

TEST(LineTags, DirectiveThroughTagIni) {
  auto ini = makeIni("[&autoinsert]\n0=target\n1=command\n");
  // A directive written as a line command takes its argument names from the section named with the
  // ampersand.
  EXPECT_EQ(parseText("&autoinsert lineend,r\nあ\n", 2, ini).dump,
            "0 2 print data=\"あ\"\n1 2 r\n");
}

TEST(ShiftJis, MultibyteCharactersAreNeverSplit) {
  // 0x95 0x5C is one character whose trail byte is a backslash; 0x81 0x40 (an ideographic
  // space) ends in "@"; 0x83 0x5D ends in "]".
  // The dump escapes bytes, so the trail backslash shows as "\\".
  const std::string hyo = "\x95\x5c";
  // The lead byte stays raw, and the trail backslash appears in the dump as two backslash
  // characters.
  const std::string hyoDump = "\x95\\\\";
  const test::ParseResult text = parseText(hyo + "\n\x81\x40" + "x\n", 0);
  EXPECT_EQ(text.dump, "0 1 print data=\"" + hyoDump + "\"\n1 2 print data=\"\x81\x40x\"\n");

  // The trail bytes must not end an unquoted value, end a quoted one, or close the tag, even when
  // they equal a backslash or "]".
  const test::ParseResult tag =
      parseText("[t a=" + hyo + " b=\"\x83\x5d" + hyo + "\" c=\x83\x5d]", 0);
  EXPECT_EQ(tag.dump, "0 1 t a=\"" + hyoDump + "\" b=\"\x83\x5d" + hyoDump + "\" c=\"\x83\x5d\"\n");

  // Read with the UTF-8 rule the same bytes escape the line feed instead.
  EXPECT_EQ(parseText(hyo + "\nx", 2).dump, "0 2 print data=\"\x95\\nx\"\n");
}

// A name that holds Shift_JIS bytes goes into the message raw, while the fixed text around it is
// converted.
TEST(ShiftJis, MessagesAreConverted) {
  const std::string name = "&\x95\x5c";
  const test::ParseResult result = parseText("[" + name + "]\n[/loop]", 0);
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_EQ(result.errors[0], "(1): " + utf8ToSjis("未知のプリプロセッサ ") + name +
                                  utf8ToSjis(" が見つかりました。無視されます。"));
  EXPECT_EQ(result.errors[1], "(2): " + utf8ToSjis("/loop に対応する loop が見つかりません。"));
}

TEST(ShiftJis, LineEndCharacterIsWhole) {
  const std::string maru = "\x81\x42";  // 。
  // The line ends in the whole two-byte character, so the r command is inserted after the line.
  const test::ParseResult result =
      parseText("[&scpsupport mode=add char=" + maru + " command=r]\n\x82\xa0" + maru + "\n", 0);
  EXPECT_EQ(result.dump, "0 2 print data=\"\x82\xa0" + maru + "\"\n1 2 r\n");
}

TEST(Utf8, LuaEndIsFoundAfterMultibyte) {
  EXPECT_EQ(parseText("[lua]あ[/lua]").dump, "0 1 lua script=\"あ\"\n");
}

// An incomplete UTF-8 sequence at the end stays as text. An unclosed tag is dropped even when it
// ends in a lead byte. A lone backslash gives an empty print.
TEST(Robustness, TruncatedMultibyteAtEnd) {
  EXPECT_EQ(parseText("\xe3\x81", 2).dump, "0 1 print data=\"\xe3\x81\"\n");
  EXPECT_EQ(parseText("[t a=\x95", 0).dump, "");
  EXPECT_EQ(parseText("\\", 2).dump, "0 1 print data=\"\"\n");
}

}  // namespace
}  // namespace velmora
