/*
 * Checks that CVariant keeps its text exactly as set, while parsing it as decimal or 0x hex into
 * an integer and building text from an integer on demand. The tests also check a cache flag that
 * setInt and setString clear and that the first conversion sets. Copies keep the kind and the
 * cache.
 */
#include "variables/variant.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// One row: the text to set, the integer toInt must give, and whether isNumeric must accept the
// whole text.
struct TextCase {
  const char* text;
  int32_t value;
  bool numeric;
};

TEST(CVariantTest, TextConversions) {
  // Rows with a leading blank, a '+', a decimal point or trailing letters still give their leading
  // digits from toInt but are not numeric.
  const TextCase cases[] = {
      {"0x10", 16, true},       {"0X1f", 31, true},
      {"0x", 0, true},          {"-", 0, true},
      {"4294967296", -1, true}, {"4294967295", -1, true},
      {"-1", -1, true},         {" 42", 42, false},
      {"12abc", 12, false},     {"", 0, false},
      {"+1", 1, false},         {"1.5", 1, false},
      {"0x1G", 1, false},       {"1e3", 1, false},
      {"-5", -5, true},         {"2147483648", INT32_MIN, true},
      {"-0x10", 0, false},      {"0x-10", 0, false},
      {"\t-7", -7, false},      {"007", 7, true},
      {"0xFFFFFFFF", -1, true},
  };
  for (const auto& c : cases) {
    CVariant v;
    v.setString(c.text);
    EXPECT_EQ(v.toInt(), c.value) << c.text;
    EXPECT_EQ(v.isNumeric(), c.numeric) << c.text;
    EXPECT_TRUE(v.isString());
    // The text comes back unchanged, numeric or not.
    EXPECT_EQ(v.toString(), c.text);
  }
}

TEST(CVariantTest, NewVariantIsIntegerZero) {
  CVariant v;
  EXPECT_FALSE(v.isString());
  // A fresh variant has no text form until toString builds "0", which makes the cache valid.
  EXPECT_FALSE(v.cacheValid());
  EXPECT_EQ(v.toInt(), 0);
  EXPECT_EQ(v.toString(), "0");
  EXPECT_TRUE(v.cacheValid());
  EXPECT_TRUE(v.equalsInt(0));
}

TEST(CVariantTest, IntegerTextFormAndCacheReset) {
  CVariant v;
  // The extremes check that the text form of INT32_MIN and INT32_MAX matches std::to_string.
  for (int32_t n : {-12, 0, 7, INT32_MIN, INT32_MAX}) {
    v.setInt(n);
    EXPECT_FALSE(v.cacheValid());
    EXPECT_EQ(v.toString(), std::to_string(n));
    EXPECT_TRUE(v.isNumeric());
  }
  v.setString("0x20");
  EXPECT_EQ(v.toInt(), 32);
  v.setString("5");  // the cached parse of the old text must not survive
  EXPECT_EQ(v.toInt(), 5);
  // The copy arrives with the cache already valid and stays a string.
  CVariant copy = v;
  EXPECT_TRUE(copy.cacheValid());
  EXPECT_TRUE(copy.isString());
  EXPECT_EQ(copy.toInt(), 5);
}

TEST(CVariantTest, EqualsIntNeedsNumericText) {
  CVariant v;
  v.setString(" 5");
  // equalsInt needs the whole text to be numeric, so " 5" fails although toInt would read 5, while
  // "05" passes.
  EXPECT_FALSE(v.equalsInt(5));
  v.setString("05");
  EXPECT_TRUE(v.equalsInt(5));
}

}  // namespace
}  // namespace velmora
