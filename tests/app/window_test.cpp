// Window sizing rules that do not need a window system.
#include <gtest/gtest.h>

#include "app/variable_dump.h"
#include "app/window.h"

namespace velmora {
namespace {

TEST(Window, FixedAspectFollowsTheDraggedEdge) {
  bool followedHeight = false;
  // Bottom edge of 800 x 600 dragged to a client height of 450.
  platform::Size size = fixedAspectSize({800, 600}, {800, 450}, 800.0f / 600.0f, followedHeight);
  EXPECT_EQ(size.width, 600);
  EXPECT_EQ(size.height, 450);
  EXPECT_TRUE(followedHeight);
  size = fixedAspectSize({800, 600}, {400, 600}, 800.0f / 600.0f, followedHeight);
  EXPECT_EQ(size.width, 400);
  EXPECT_EQ(size.height, 300);
  EXPECT_FALSE(followedHeight);
}

TEST(Window, TooLargeWindowsShrinkToTheDesktopKeepingTheirShape) {
  platform::WindowDesc desc;
  desc.clientWidth = 3840;
  desc.clientHeight = 1080;
  platform::WindowDesc fitted = fitToDesktop(desc, 3840.0f / 1080.0f, 1920, 1080);
  EXPECT_EQ(fitted.clientWidth, 1920);
  EXPECT_EQ(fitted.clientHeight, 540);
  EXPECT_EQ(fitted.x, 0);
  EXPECT_EQ(fitted.y, 270);
  fitted = fitToDesktop(desc, 4.0f / 3.0f, 1920, 1080);
  EXPECT_EQ(fitted.clientHeight, 1080);
  EXPECT_EQ(fitted.clientWidth, 1440);
  EXPECT_EQ(fitted.x, 240);
}

TEST(VariableDump, SortedLinesWithCEscapes) {
  EXPECT_EQ(formatVariableDump({{"b", "x\"y\\z"}, {"a", "1\n2\t\x01"}, {"c", "日本"}}),
            "a=1\\n2\\t\\001\nb=x\\\"y\\\\z\nc=日本\n");
}

TEST(VariableDump, EqualsSignsInNamesAreEscapedSoTheFirstOneSeparates) {
  // Unescaped, both would be the line "f.a=b=c".
  EXPECT_EQ(formatVariableDump({{"f.a=b", "c"}, {"f.a", "b=c"}, {"=", "="}}),
            "\\075==\nf.a=b=c\nf.a\\075b=c\n");
}

}  // namespace
}  // namespace velmora
