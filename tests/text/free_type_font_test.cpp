// Font files from game data drawn with FreeType, with the font package's file copied into
// a game folder; and installed fonts found through the platform's font discovery.
#include "text/font/free_type_font.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file/file.h"
#include "file/process_state.h"
#include "support/temp_folder.h"
#include "text/font/font_log.h"
#include "text/font/system_font.h"
#include "text/font_fixtures.h"

namespace velmora {
namespace {

// Runs the installed Japanese font through CFreeTypeFont as a file copied into a temporary folder,
// and through CSystemFont by family name. GameFont skips the test before copying anything when the
// package file cannot be found, so face_ is only set once the copy exists. open and getGlyph
// return true on failure, so each success is checked with ASSERT_FALSE or EXPECT_FALSE. Tests that
// install a font log sink set it back to nullptr before they count what it caught.
class GameFont : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string source = test::japaneseFontFile();
    if (source.empty()) GTEST_SKIP() << "the Japanese font package is not installed";
    // face_ names the copy, not the package's file, so every open below reads the font from the
    // temporary folder.
    std::filesystem::copy_file(source, folder_ / "gothic.ttf");
    face_ = (folder_ / "gothic.ttf").string();
  }

  test::TempFolder folder_;
  std::string face_;
};

TEST_F(GameFont, GlyphsSitOnTheBaselineOfTheirCell) {
  CFreeTypeFont font(nullptr);
  font.setEncoding(kCharsetUtf8);
  for (int size : {12, 16, 24}) {
    SCOPED_TRACE(size);
    // One object is reopened at each size, so each pass also checks that reopening replaces the
    // previous size's metrics.
    ASSERT_FALSE(font.open(face_, 128, static_cast<uint8_t>(size), false, false));
    // For size 16 the baseline must lie in (8, 16]: below the middle of the cell but not past its
    // bottom.
    EXPECT_GT(font.getBaseline(), size / 2);
    EXPECT_LE(font.getBaseline(), size);
    FontGlyph a;
    ASSERT_FALSE(font.getGlyph('H', a));
    EXPECT_EQ(a.bytesPerPixel, 1);
    // The cell height equals the requested pixel size, whatever the face's own line height.
    EXPECT_EQ(a.cellHeight, size);
    // A capital letter stands on the baseline, a "g" hangs below it.
    EXPECT_NEAR(a.offsetY + a.height, font.getBaseline(), 1);
    // The ink of "H" must fit inside its advance, so neighbouring glyphs never overlap.
    EXPECT_LE(a.offsetX + a.width, a.advance);
    FontGlyph g;
    ASSERT_FALSE(font.getGlyph('g', g));
    // The +1 keeps one pixel of rounding from passing as a descender: "g" must end at least two
    // pixels below the baseline.
    EXPECT_GT(g.offsetY + g.height, font.getBaseline() + 1);
  }
}

TEST_F(GameFont, ShiftJisCodesReachTheUnicodeGlyph) {
  CFreeTypeFont sjis(nullptr);
  sjis.setEncoding(kCharsetSjis);
  CFreeTypeFont utf8(nullptr);
  utf8.setEncoding(kCharsetUtf8);
  ASSERT_FALSE(sjis.open(face_, 128, 20, false, false));
  ASSERT_FALSE(utf8.open(face_, 128, 20, false, false));
  FontGlyph a;
  ASSERT_FALSE(sjis.getGlyph(0x82A0, a));  // あ
  // The bitmap is copied out as pitch times height bytes so the comparison does not rely on the
  // first font's buffer after the second font renders.
  const std::vector<uint8_t> first(a.pixels, a.pixels + a.pitch * a.height);
  FontGlyph b;
  ASSERT_FALSE(utf8.getGlyph(0x3042, b));
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  EXPECT_EQ(first, std::vector<uint8_t>(b.pixels, b.pixels + b.pitch * b.height));
  // Two blank bitmaps would also compare equal; a width above 10 proves a real glyph was drawn.
  EXPECT_GT(a.width, 10);
}

TEST_F(GameFont, OneFaceIsSharedAcrossSizes) {
  const std::size_t before = CFreeTypeFont::cachedFaceCount();
  {
    CFreeTypeFont small(nullptr);
    CFreeTypeFont large(nullptr);
    ASSERT_FALSE(small.open(face_, 128, 12, false, false));
    ASSERT_FALSE(large.open(face_, 128, 32, false, false));
    EXPECT_EQ(small.getOneFont(), large.getOneFont());
    // Two sizes of one file add exactly one cached face.
    EXPECT_EQ(CFreeTypeFont::cachedFaceCount(), before + 1);
    // Each glyph request restores its own size on the shared face.
    FontGlyph s1, l1, s2;
    ASSERT_FALSE(small.getGlyph('M', s1));
    const int smallHeight = s1.height;
    ASSERT_FALSE(large.getGlyph('M', l1));
    const int largeHeight = l1.height;
    ASSERT_FALSE(small.getGlyph('M', s2));
    EXPECT_EQ(s2.height, smallHeight);
    // 32 against 12 pixels gives more than twice the height, so a request drawn at the other
    // object's size would show up here.
    EXPECT_GT(largeHeight, 2 * smallHeight);
  }
  // Both fonts are destroyed at the closing brace, which must remove the shared face from the
  // cache.
  EXPECT_EQ(CFreeTypeFont::cachedFaceCount(), before);  // the last user let it go
}

TEST_F(GameFont, MissingAndDamagedFilesFail) {
  std::vector<std::string> log;
  setFontLogSink([&](int, const std::string& line) { log.push_back(line); });
  // 4000 bytes of one repeated value that FreeType cannot read as a font.
  folder_.write("broken.ttf", std::string(4000, '\x17'));
  folder_.write("cut.ttf", std::string(4, '\0') + std::string(100, 'x'));
  CFreeTypeFont font(nullptr);
  // A good face is opened first so the failed opens can be shown to leave it in place.
  ASSERT_FALSE(font.open(face_, 128, 16, false, false));
  EXPECT_TRUE(font.open((folder_ / "absent.ttf").string(), 128, 16, false, false));
  EXPECT_TRUE(font.open((folder_ / "broken.ttf").string(), 128, 16, false, false));
  EXPECT_TRUE(font.open((folder_ / "cut.ttf").string(), 128, 16, false, false));
  setFontLogSink(nullptr);
  // The previous face stays selected.
  EXPECT_EQ(font.getFaceName(), face_);
  FontGlyph g;
  // Glyphs still render from the previous face after the three failures.
  EXPECT_FALSE(font.getGlyph('A', g));
  // Only broken.ttf and cut.ttf are logged; absent.ttf fails without a line.
  ASSERT_EQ(log.size(), 2u);  // a missing file is not damage
  EXPECT_NE(log[0].find("broken.ttf"), std::string::npos);
}

TEST(SystemFont, FamiliesAnswerToEveryName) {
  setProgramCharset(kCharsetUtf8);  // the list is kept in the charset of its first use
  if (test::japaneseFontFile().empty()) GTEST_SKIP() << "the font package is not installed";
  const std::set<std::string>& families = CSystemFont::installedFamilies();
  // The same family is listed under its English and its Japanese name.
  EXPECT_TRUE(families.count("IPAexGothic"));
  EXPECT_TRUE(families.count("IPAexゴシック"));
  const std::vector<std::string> fixed = installedFontFamilies(true);
  const std::vector<std::string> all = installedFontFamilies(false);
  // Fixed-pitch families are a strict subset of all families.
  EXPECT_LT(fixed.size(), all.size());
  for (const std::string& name : fixed) EXPECT_TRUE(families.count(name)) << name;
  EXPECT_EQ(std::count(fixed.begin(), fixed.end(), "IPAexGothic"), 0);  // proportional
}

TEST(SystemFont, MetricsFollowTheFace) {
  if (test::japaneseFontFile().empty()) GTEST_SKIP() << "the font package is not installed";
  CSystemFont font;
  font.setEncoding(kCharsetUtf8);
  // Opened by family name, not by file path.
  ASSERT_FALSE(font.open("IPAexゴシック", 128, 24, false, false));
  EXPECT_GT(font.getAscent(), 12);
  EXPECT_LE(font.getAscent(), 24);
  EXPECT_GT(font.getHalfSpaceAdvance(), 0);
  EXPECT_EQ(font.getFullSpaceAdvance(), 2 * font.getHalfSpaceAdvance());
  // The underline sits below the baseline, the strike-out line above it.
  EXPECT_GE(font.getUnderlinePosition(), font.getAscent());
  EXPECT_LE(font.getUnderlinePosition() + font.getUnderlineSize(), 24);  // inside the cell
  EXPECT_LT(font.getStrikeoutPosition(), font.getAscent());
  EXPECT_GT(font.getStrikeoutPosition(), 0);
  EXPECT_GE(font.getUnderlineSize(), 1);
  EXPECT_GE(font.getStrikeoutSize(), 1);

  FontGlyph g;
  ASSERT_FALSE(font.getGlyph(0x6F22, g));  // 漢
  // Rows are padded to a multiple of four bytes, so pixels are read through pitch, not width.
  EXPECT_EQ(g.pitch % 4, 0);
  EXPECT_GE(g.pitch, g.width);
  EXPECT_LE(g.offsetY + g.height, g.cellHeight);
  int maxCoverage = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      maxCoverage = std::max<int>(maxCoverage, g.pixels[y * g.pitch + x]);
  // At least one pixel of 漢 has full coverage.
  EXPECT_EQ(maxCoverage, 255);
  FontGlyph space;
  ASSERT_FALSE(font.getGlyph(0x20, space));
  // A space succeeds with no bitmap at all.
  EXPECT_EQ(space.pixels, nullptr);
  FontGlyph wide;
  ASSERT_FALSE(font.getGlyph(0x3000, wide));
  EXPECT_EQ(wide.advance, font.getFullSpaceAdvance());
  // A second request for the space must give the same result as the first.
  EXPECT_EQ(font.getGlyph(0x20, space), false);
  EXPECT_EQ(space.advance, font.getHalfSpaceAdvance());
}

TEST(SystemFont, AMissingFaceFallsBackToAJapaneseFontOnce) {
  const std::string japanese = test::japaneseFontFile();
  if (japanese.empty()) GTEST_SKIP() << "the font package is not installed";
  std::vector<std::string> log;
  setFontLogSink([&](int level, const std::string& line) {
    // Only level-2 lines are kept.
    if (level == 2) log.push_back(line);
  });
  CSystemFont font;
  font.setEncoding(kCharsetUtf8);
  // The open succeeds even though no family has this name.
  EXPECT_FALSE(font.open("Velmora Absent Gothic", 128, 16, false, false));
  // Paths are compared after canonical, so links or relative forms of the same file still match.
  EXPECT_EQ(std::filesystem::canonical(font.getFontFile()), std::filesystem::canonical(japanese));
  FontGlyph g;
  EXPECT_FALSE(font.getGlyph(0x3042, g));
  // A second open of the missing name at another size, with the fourth argument set, must not log
  // again.
  EXPECT_FALSE(font.open("Velmora Absent Gothic", 128, 20, true, false));
  setFontLogSink(nullptr);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Velmora Absent Gothic"), std::string::npos);
}

}  // namespace
}  // namespace velmora
