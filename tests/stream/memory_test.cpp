/*
 * A CMemory view writes through to the array it shares, and offsets and lengths outside that array
 * are clamped into it or to empty.
 */
#include "stream/memory.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Memory, ViewsShareTheArrayAndStayInsideIt) {
  CMemory whole(8);
  for (int i = 0; i < 8; ++i) whole[i] = static_cast<uint8_t>(i);
  CMemory view(whole.array(), 3, 4);
  EXPECT_EQ(view[0], 3);
  view[1] = 99;
  EXPECT_EQ(whole[4], 99);
  // Offset 6 with length 10 keeps the 2 bytes left, and offset 20 is past the end, giving 0.
  EXPECT_EQ(CMemory(whole.array(), 6, 10).size(), 2);
  EXPECT_EQ(CMemory(whole.array(), 20, 1).size(), 0);
  EXPECT_EQ(CMemory(whole.array(), -1, 2).offset(), 0);
  EXPECT_EQ(CMemory(nullptr, 0, 5).size(), 0);
  EXPECT_EQ(CMemory(-3).size(), 0);
}

}  // namespace
}  // namespace velmora
