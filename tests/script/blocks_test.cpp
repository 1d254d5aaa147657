// if/elseif/else and loop blocks become jumps with exact target indices.

#include <gtest/gtest.h>

#include "file/encoding.h"
#include "script/test_support.h"

namespace velmora {
namespace {

using test::parseText;

// Each case fixes the exact dump and the full, ordered list of error messages.
struct BlockCase {
  const char* name;
  const char* text;
  const char* dump;
  std::vector<std::string> errors;
};

class BlockCases : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockCases, ResolvesJumps) {
  const BlockCase& c = GetParam();
  const test::ParseResult result = parseText(c.text);
  EXPECT_EQ(result.dump, c.dump);
  EXPECT_EQ(result.errors, c.errors);
}

const BlockCase kBlockCases[] = {
    {"IfElseifElse",
     "[a][if estimate=1][b][elseif estimate=2][c][else][d][/if][e]",
     "0 1 a\n"
     "1 1 if \\x0bindex=\"4\" estimate=\"1\"\n"
     "2 1 b\n"
     "3 0 \\x0bgoto \\x0bindex=\"8\"\n"
     "4 1 elseif \\x0bindex=\"7\" estimate=\"2\"\n"
     "5 1 c\n"
     "6 0 \\x0bgoto \\x0bindex=\"8\"\n"
     "7 1 d\n"
     "8 1 e\n",
     {}},
    {"IfAlone",
     "[if estimate=0]\n[a]\n[/if]\n[b]",
     "0 1 if \\x0bindex=\"2\" estimate=\"0\"\n1 2 a\n2 4 b\n",
     {}},
    {"ElseifWithoutElse",
     "[if][a][elseif][b][/if]",
     "0 1 if \\x0bindex=\"3\"\n1 1 a\n2 0 \\x0bgoto \\x0bindex=\"5\"\n"
     "3 1 elseif \\x0bindex=\"5\"\n4 1 b\n",
     {}},
    {"Loop",
     "[loop estimate=1][a][/loop][b]",
     "0 1 loop \\x0bindex=\"3\" estimate=\"1\"\n1 1 a\n2 0 \\x0bgoto \\x0bindex=\"0\"\n3 1 b\n",
     {}},
    {"Nested",
     "[if][loop][if][a][else][b][/if][/loop][/if][c]",
     "0 1 if \\x0bindex=\"7\"\n"
     "1 1 loop \\x0bindex=\"7\"\n"
     "2 1 if \\x0bindex=\"5\"\n"
     "3 1 a\n"
     "4 0 \\x0bgoto \\x0bindex=\"6\"\n"
     "5 1 b\n"
     "6 0 \\x0bgoto \\x0bindex=\"1\"\n"
     "7 1 c\n",
     {}},
    {"LoopAndIfCloseIndependently",
     "[if][loop][/if][/loop]",
     "0 1 if \\x0bindex=\"2\"\n1 1 loop \\x0bindex=\"3\"\n2 0 \\x0bgoto \\x0bindex=\"1\"\n",
     {}},
    {"SecondElseJoinsFirst",
     "[if][a][else][b]\n[else][c][/if][d]",
     "0 1 if \\x0bindex=\"3\"\n1 1 a\n2 0 \\x0bgoto \\x0bindex=\"5\"\n3 1 b\n4 2 c\n5 2 d\n",
     {"(2): else の次に else がきています。"}},
    {"ElseifAfterElse",
     "[if][else][elseif][/if]",
     "0 1 if \\x0bindex=\"2\"\n1 0 \\x0bgoto \\x0bindex=\"2\"\n",
     {"(1): else の次に elseif がきています。"}},
    {"Strays",
     "[elseif]\n[else]\n[/if]\n[/loop]",
     "",
     {"(1): elseif に対応する if が見つかりません。", "(2): else に対応する if が見つかりません。",
      "(3): /if に対応する if が見つかりません。",
      "(4): /loop に対応する loop が見つかりません。"}},
    // Blocks never closed leave the file instead of restarting it.
    {"UnclosedIf",
     "[a]\n[if estimate=0]\n[b]\n[else]\n[c]\n",
     "0 1 a\n1 2 if \\x0bindex=\"4\" estimate=\"0\"\n2 3 b\n3 0 \\x0bgoto \\x0bindex=\"5\"\n4 5 "
     "c\n",
     {"(6): 2行目の if に対応する /if が見つかりません。"}},
    {"UnclosedLoopAndIf",
     "[loop]\n[if]\n[a]",
     "0 1 loop \\x0bindex=\"3\"\n1 2 if \\x0bindex=\"3\"\n2 3 a\n",
     {"(3): 2行目の if に対応する /if が見つかりません。",
      "(3): 1行目の loop に対応する /loop が見つかりません。"}},
};

// Cases are named by their name field, so a failing case shows up by that name.
INSTANTIATE_TEST_SUITE_P(Blocks, BlockCases, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Blocks, MessagesInShiftJis) {
  const test::ParseResult result = parseText("[else]\n[if]", 0);
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_EQ(result.errors[0], "(1): " + utf8ToSjis("else に対応する if が見つかりません。"));
  EXPECT_EQ(result.errors[1], "(2): " + utf8ToSjis("2行目の if に対応する /if が見つかりません。"));
}

}  // namespace
}  // namespace velmora
