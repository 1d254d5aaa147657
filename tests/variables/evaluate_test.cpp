/*
 * Tests CVelmoraVariables::evaluate, which answers an expression's value as text and an empty
 * string on any failure. The cases cover 32-bit integer arithmetic, text literals and joining,
 * comparisons, nesting limits, variable lookups with indexed names, creation of missing variables,
 * and local frames. The fixture registers the single quote as the quote character and sets charset
 * 0 before each test. QuoteSetAndMultibyteLiterals builds its own object to show behaviour without
 * quotes.
 */
#include <gtest/gtest.h>

#include <string>

#include "variables/velmora_variables.h"

namespace velmora {
namespace {

class EvaluateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vars.addQuote('\'');
    // Charset 0 is the setting under which the Shift_JIS byte cases run.
    vars.setCharset(0);
  }
  CVelmoraVariables vars;
};

struct ExprCase {
  const char* text;
  const char* result;
};

TEST_F(EvaluateTest, LiteralsAndOperators) {
  // Division and remainder truncate toward zero (-7/2 is -3, -7%3 is -1, 7%-3 is 1). Decimal and
  // hex literals saturate at 2147483647, while sums and products wrap, so 2147483647+1 is
  // -2147483648 and 65536*65536 is 0. '+' joins text when a side is not numeric ('ab'+1 is ab1)
  // but adds numeric text ('1'+'2' is 3).
  const ExprCase cases[] = {
      {"1+2*3", "7"},
      {"(1+2)*3", "9"},
      {"7/2", "3"},
      {"-7/2", "-3"},
      {"-7%3", "-1"},
      {"7%-3", "1"},
      {"10-2-3", "5"},
      {"'ab'+1", "ab1"},
      {"'1'+'2'", "3"},
      {"''+1", "1"},
      {"0x1F+1", "32"},
      {"0X10", "16"},
      {"0x", "0"},
      {"2147483648", "2147483647"},
      {"99999999999999999999", "2147483647"},
      {"0xFFFFFFFFF", "2147483647"},
      {"3*-2", "-6"},
      {"3--2", "5"},
      {"3+-2", "1"},
      {"+5", "5"},
      {"-5", "-5"},
      {"(-5)", "-5"},
      {"1<2==1", "1"},
      {"0||1&&0", "0"},
      {"1||0", "1"},
      {"2&&3", "1"},
      {"2<=2", "1"},
      {"3>=4", "0"},
      {"3>2", "1"},
      {"3<2", "0"},
      {"1!=2", "1"},
      {"'a'=='a'", "1"},
      {"'a'!='b'", "1"},
      {"'b'>'a'", "0"},  // relational operators compare integers
      {"1+2)+5", "3"},
      {"(1+2", "3"},
      {"  \t\r\n 42 ", "42"},
      {"((((7))))", "7"},
      {"'it\\'s'", "it's"},
      {"'a\\\\b'", "a\\b"},
      {"'x'+'y'+'z'", "xyz"},
      {"1+'abc", ""},
      {"'abc", ""},
      {"2147483647+1", "-2147483648"},
      {"0-2147483647-2", "2147483647"},
      {"65536*65536", "0"},
      {"(0-2147483647-1)/-1", "-2147483648"},
      {"(0-2147483647-1)%-1", "0"},
      {"1+2\0+5", "3"},
  };
  // Text after a stray ')' is ignored, so 1+2)+5 gives 3, and a missing ')' is closed at the end;
  // as a C string, 1+2\0+5 ends at the NUL.
  for (const auto& c : cases) {
    EXPECT_EQ(vars.evaluate(c.text), c.result) << c.text;
  }
  // As a 6-byte std::string the NUL lies inside the text, and evaluation still stops there with 3.
  EXPECT_EQ(vars.evaluate(std::string("1+2\0+5", 6)), "3");
}

// A syntax error, a non-integer literal, or division or remainder by zero gives empty text and
// never a partial value; in these cases a sign is accepted only directly before a number, so -x
// and -(1) fail while -5 succeeds.
TEST_F(EvaluateTest, FailuresGiveEmptyText) {
  const char* failures[] = {
      "",       "   ", "1 2",  "a b",  "12abc", "1.5",       "1 +",  "*3",    "1/0",     "1%0",
      "a'b'",   "-x",  "-(1)", "3*-x", "a = b", "(1 2)+1",   "()",   "1+()",  "'a' 'b'", "1(2)",
      "'a'(1)", "-",   "+",    "3*/2", "1<",    "f.a('x'b)", "0x1G", "1 (2)", "a (1)",
  };
  for (const char* text : failures) {
    EXPECT_EQ(vars.evaluate(text), "") << text;
  }
}

// 256 levels of parentheses is the deepest accepted and 257 fails; 200000 unclosed parentheses and
// a name followed by 100000 index parentheses also give empty text. A flat chain of 100000
// additions is not nesting and gives 100001.
TEST_F(EvaluateTest, DeepNestingFailsInsteadOfOverflowing) {
  std::string ok = std::string(256, '(') + "1" + std::string(256, ')');
  EXPECT_EQ(vars.evaluate(ok), "1");
  std::string deep = std::string(257, '(') + "1" + std::string(257, ')');
  EXPECT_EQ(vars.evaluate(deep), "");
  std::string huge(200000, '(');
  EXPECT_EQ(vars.evaluate(huge), "");
  std::string indices = "a" + std::string(100000, '(');
  EXPECT_EQ(vars.evaluate(indices), "");
  std::string longSum = "1";
  for (int i = 0; i < 100000; ++i) longSum += "+1";
  EXPECT_EQ(vars.evaluate(longSum), "100001");
}

TEST_F(EvaluateTest, VariablesOfEachKind) {
  vars.setString("f.x", "5");
  EXPECT_EQ(vars.evaluate("f.x==5"), "1");
  EXPECT_EQ(vars.evaluate("f.x==05"), "1");
  // Once f.x holds the text 05, == and != against 5 compare it as text, while < and + read it as
  // the number 5.
  vars.setString("f.x", "05");
  EXPECT_EQ(vars.evaluate("f.x==5"), "0");
  EXPECT_EQ(vars.evaluate("f.x!=5"), "1");
  EXPECT_EQ(vars.evaluate("f.x<6"), "1");
  EXPECT_EQ(vars.evaluate("f.x+1"), "6");
  vars.setString("f.s", "ab");
  EXPECT_EQ(vars.evaluate("f.s+1"), "ab1");
  EXPECT_EQ(vars.evaluate("f.s*2"), "0");
  vars.setInt("f.n", 7);
  EXPECT_EQ(vars.evaluate("f.n*f.n-f.n"), "42");
  EXPECT_EQ(vars.evaluate("f.n==f.x"), "0");  // "7" against "05" as text
  vars.setInt("f.count", 4);
  vars.setInt("g.flag", 1);
  EXPECT_EQ(vars.evaluate("f.count>3&&g.flag==1"), "1");
  // Operands are referenced, never changed.
  EXPECT_EQ(vars.getString("f.x"), "05");
  EXPECT_TRUE(vars.find("f.x")->isString());
  // Names may contain lone "=", "!", "&", "|" and compound-assignment pairs.
  vars.setInt("a=b", 3);
  vars.setInt("a+=b", 4);
  // a=b is looked up as one name holding 3, and a+=b*2 as the name a+=b times 2, giving 8.
  EXPECT_EQ(vars.evaluate("a=b"), "3");
  EXPECT_EQ(vars.evaluate("a+=b*2"), "8");
}

// A parenthesised index is evaluated and its text appended to the name, so with f.i at 3,
// f.item(f.i) reads f.item3 and f.a(1).b reads f.a1.b; a malformed index fails the whole
// expression.
TEST_F(EvaluateTest, IndexedNames) {
  vars.setInt("f.i", 3);
  vars.setString("f.item3", "three");
  vars.setInt("f.a1.b", 9);
  EXPECT_EQ(vars.evaluate("f.item(f.i)"), "three");
  EXPECT_EQ(vars.evaluate("f.a(1).b"), "9");
  EXPECT_EQ(vars.evaluate("f.a(0+1).b+1"), "10");
  EXPECT_EQ(vars.evaluate("f.item(f.i)+'!'"), "three!");
  EXPECT_EQ(vars.evaluate("(f.a(1).b)"), "9");
  EXPECT_EQ(vars.evaluate("f.item(1 2)"), "");
}

// Reading an unknown name creates it as the integer 0; after g.new is created globalDirty is set,
// and names without a prefix such as u and v are created as well.
TEST_F(EvaluateTest, MissingVariablesAreCreatedAsZero) {
  EXPECT_EQ(vars.evaluate("g.new"), "0");
  ASSERT_NE(vars.find("g.new"), nullptr);
  EXPECT_FALSE(vars.find("g.new")->isString());
  EXPECT_TRUE(vars.globalDirty());
  EXPECT_EQ(vars.evaluate("u+v"), "0");
  EXPECT_NE(vars.find("u"), nullptr);
  EXPECT_NE(vars.find("v"), nullptr);
  // Created in the main store even while a frame is active.
  vars.pushFrame();
  EXPECT_EQ(vars.evaluate("w"), "0");
  // The top frame's own lookup misses w, while findHere on vars finds it in the main store.
  EXPECT_EQ(vars.topFrame()->findHere("w"), nullptr);
  EXPECT_NE(vars.findHere("w"), nullptr);
}

// A frame value hides the main store's n; an empty frame pushed on top hides the outer frame as
// well, so only the top frame and then the main store are consulted, and popping restores each
// view in turn (8, 200, 5, 101).
TEST_F(EvaluateTest, LocalFrames) {
  vars.setInt("n", 100);
  vars.pushFrame();
  vars.topFrame()->setString("n", "4");
  EXPECT_EQ(vars.evaluate("n*2"), "8");
  vars.pushFrame();  // a nested call hides the macro's parameters
  EXPECT_EQ(vars.evaluate("n*2"), "200");
  vars.popFrame();
  EXPECT_EQ(vars.evaluate("n+1"), "5");
  vars.popFrame();
  EXPECT_EQ(vars.evaluate("n+1"), "101");
}

TEST_F(EvaluateTest, QuoteSetAndMultibyteLiterals) {
  CVelmoraVariables bare;
  bare.setCharset(0);
  EXPECT_EQ(bare.evaluate("'a'"), "0");  // without quote characters "'a'" is a name
  bare.addQuote('"');
  bare.addQuote('\'');
  EXPECT_EQ(bare.evaluate("\"ab'+'c\""), "abc");  // any quote closes the literal
  // Shift_JIS "ソ" is 0x83 0x5C: its trail byte is no backslash.
  EXPECT_EQ(bare.evaluate("'\x83\x5C'+'x'"), "\x83\x5Cx");
  // A lead byte cut off by the end of the text stays inside the text.
  EXPECT_EQ(bare.evaluate("'\x83"), "");
  // Under charset 2 the three UTF-8 bytes are kept whole inside the literal.
  bare.setCharset(2);
  EXPECT_EQ(bare.evaluate("'\xE3\x81\x82'"), "\xE3\x81\x82");
  // quotes() lists the quote characters in the order they were added.
  EXPECT_EQ(bare.quotes(), "\"'");
}

}  // namespace
}  // namespace velmora
