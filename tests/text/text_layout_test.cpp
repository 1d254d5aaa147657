// Layout of a text layer: ruby spreading, block heights and spaces, alignment, the entire
// anchor, text status, blocks that survive a page break, the attached glyph, and the
// characters drawn where the layout put them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/surface.h"
#include "text/text_layer_fixture.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

TEST(TextLayout, NarrowerRowSpreadsWithEqualGaps) {
  struct Case {
    const char* base;
    const char* ruby;
    float kerning;
    float width;
    std::vector<float> baseX;
    std::vector<float> rubyX;
  };
  const Case cases[] = {
      // Base 40, ruby 30: gaps of 10 / 4 around the ruby characters.
      {"漢字", "あいう", 0.0f, 40.0f, {0.0f, 20.0f}, {2.5f, 15.0f, 27.5f}},
      // Ruby 30, base 20: the base character sits in the middle.
      {"字", "あいう", 0.0f, 30.0f, {5.0f}, {0.0f, 10.0f, 20.0f}},
      // The last kerning does not count: base 42 of 44, gaps of 12 / 4.
      {"漢字", "あいう", 2.0f, 44.0f, {0.0f, 22.0f}, {3.0f, 16.0f, 29.0f}},
      {"あいう", "か", 0.0f, 60.0f, {0.0f, 20.0f, 40.0f}, {25.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + "/" + c.ruby);
    test::TextFixture f;
    CTextProperty p = f.property();
    p.kerning = c.kerning;
    f.setProperty(p);
    ASSERT_GE(f.layer().addBlock(f.text(c.base), f.text(c.ruby)), 0);
    const auto& block = f.layer().getLines()[0]->getBlocks()[0];
    EXPECT_EQ(block->getWidth(), c.width);
    EXPECT_EQ(block->getHeight(), 30.0f);
    ASSERT_EQ(block->getBaseChars().size(), c.baseX.size());
    ASSERT_EQ(block->getRubyChars().size(), c.rubyX.size());
    for (std::size_t i = 0; i < c.baseX.size(); ++i) {
      EXPECT_EQ(block->getBaseChars()[i]->getStored(kTweenLeft), c.baseX[i]) << i;
      EXPECT_EQ(block->getBaseChars()[i]->getStored(kTweenTop), 10.0f);
    }
    for (std::size_t i = 0; i < c.rubyX.size(); ++i) {
      EXPECT_EQ(block->getRubyChars()[i]->getStored(kTweenLeft), c.rubyX[i]) << i;
      EXPECT_EQ(block->getRubyChars()[i]->getStored(kTweenTop), 0.0f);
    }
  }
}

TEST(TextLayout, RowsReserveRubyAndSpaces) {
  test::TextFixture f;
  CTextProperty p = f.property();
  p.spaceTop = 3;
  p.spaceMiddle = 4;
  p.spaceBottom = 5;
  p.style = kTextShadow;
  f.setProperty(p);
  // An empty line still has the full height: 10 + 3 + 4 + 20 + 5 + 2 for the shadow.
  f.add("\nあ");
  f.layer().layoutText();
  ASSERT_EQ(f.layer().getLines().size(), 2u);
  EXPECT_EQ(f.layer().getLines()[0]->getHeight(), 44.0f);
  // Base characters below the ruby row and spaces, one more pixel for the shadow.
  EXPECT_EQ(f.charAt(0), std::make_pair(0.0f, 44.0f + 18.0f));
  EXPECT_EQ(f.layer().getTextHeight(), 88.0f);
}

TEST(TextLayout, AlignmentOfFinishedLines) {
  struct Case {
    const char* align;
    const char* text;
    std::vector<float> x;
  };
  const Case cases[] = {
      {"left", "あいう", {0, 20, 40}},   {"center", "あいう", {20, 40, 60}},
      {"right", "あいう", {40, 60, 80}}, {"equalize", "あいう", {0, 40, 80}},
      {"equalize", "あい", {0, 80}},     {"equalize", "あ", {0}},  // one block aligns left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.align) + " " + c.text);
    test::TextFixture f;
    CTextProperty p = f.property();
    p.set("align", c.align);
    f.setProperty(p);
    f.add(c.text);
    for (std::size_t i = 0; i < c.x.size(); ++i)
      EXPECT_EQ(f.charAt(static_cast<int>(i)).first, c.x[i]) << i;
  }
}

TEST(TextLayout, EntireAnchorIsTheCentreOfTheText) {
  struct Case {
    const char* align;
    float anchorX;
  };
  // Two lines, the widest 60 of an area 200 wide, 60 high in all.
  for (const Case& c :
       {Case{"left", 30}, Case{"center", 100}, Case{"equalize", 100}, Case{"right", 170}}) {
    SCOPED_TRACE(c.align);
    test::TextFixture f(kCharsetSjis, 200.0f);
    CTextProperty p = f.property();
    p.set("align", c.align);
    p.anchorCenter = true;
    p.left = 7;
    p.top = 5;
    f.setProperty(p);
    f.add("あいう\nあ");
    f.layer().layoutText();
    EXPECT_EQ(f.layer().getProperty().entireAnchorX, c.anchorX);
    EXPECT_EQ(f.layer().getProperty().entireAnchorY, 30.0f);
    const auto& second = f.layer().getLines()[1];
    EXPECT_EQ(second->getX(), 7.0f);
    EXPECT_EQ(second->getY(), 35.0f);
    EXPECT_EQ(second->getAnchorY(), -30.0f);  // the area's origin
    // Blocks turn around the entire anchor.
    const auto& block = second->getBlocks()[0];
    EXPECT_EQ(block->getAnchorX(), c.anchorX - block->getX());
    EXPECT_EQ(block->getAnchorY(), 30.0f - 30.0f - block->getY());
  }
}

TEST(TextLayout, TextStatusAndRest) {
  test::TextFixture f(kCharsetSjis, 100.0f, 60.0f);
  std::string rest;
  EXPECT_EQ(f.layer().addText(f.text("あabcdefghijkい"), rest), kTextBlockTooWide);
  EXPECT_EQ(rest, f.text("abcdefghijkい"));
  EXPECT_EQ(f.layer().getCharCount(), 1);
  // Two lines of five: さ would end below the area.
  EXPECT_EQ(f.layer().addText(f.text("いうえおかきくけこさし"), rest), kTextLayerFull);
  EXPECT_EQ(rest, f.text("さし"));
  EXPECT_EQ(f.layer().getCharCount(), 10);
  EXPECT_EQ(f.layer().addText(f.text("")), 10);
}

// A line break at the bottom carries 「 to a line that is not on the page any more: it
// opens the next page instead of disappearing.
TEST(TextLayout, CarriedBlocksOpenTheNextPage) {
  test::TextFixture f(kCharsetSjis, 60.0f, 30.0f);
  EXPECT_EQ(f.add("あい「う"), kTextLayerFull);
  EXPECT_EQ(f.lines(), (Lines{"あい"}));
  ASSERT_EQ(f.layer().getCarriedOver().size(), 1u);
  f.layer().clearText({});
  EXPECT_TRUE(f.layer().getCarriedOver().empty());
  EXPECT_EQ(f.layer().addText(f.text("う")), 2);
  const auto& blocks = f.layer().getLines()[0]->getBlocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]->getFirstIndex(), 0);  // 「, numbered on its new page
  EXPECT_EQ(f.charAt(1).first, 20.0f);
}

class Box final : public CDisplayObject {
 public:
  float getWidth() const override { return 10.0f; }
  float getHeight() const override { return 10.0f; }
};

TEST(TextLayout, GlyphFollowsTheTextOrStartsTheNextLine) {
  struct Case {
    const char* text;
    bool hung;
    bool below;
  };
  const Case cases[] = {
      {"あいう", false, false},
      {"あいうえお", false, true},  // no room after the line
      {"あいうえお", true, false},  // it may hang
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::TextFixture f;
    CTextProperty p = f.property();
    p.hung = c.hung;
    f.setProperty(p);
    f.add(c.text);
    auto glyph = std::make_shared<Box>();
    f.layer().attachGlyph(glyph, nullptr);
    const auto& blocks = f.layer().getLines()[0]->getBlocks();
    const auto& holder = c.below ? blocks.front() : blocks.back();
    EXPECT_EQ(holder->getAttached(), glyph);
    EXPECT_EQ(glyph->getX(), c.below ? 0.0f : 20.0f);
    EXPECT_EQ(glyph->getY(), c.below ? 30.0f : 0.0f);
    // Attaching again moves it; null takes it away.
    f.layer().attachGlyph(glyph, nullptr);
    f.layer().attachGlyph(nullptr, nullptr);
    for (const auto& b : blocks) EXPECT_EQ(b->getAttached(), nullptr);
  }
  test::TextFixture empty;
  auto glyph = std::make_shared<Box>();
  empty.layer().attachGlyph(glyph, nullptr);
  ASSERT_EQ(empty.layer().getLines()[0]->getBlocks().size(), 1u);
  EXPECT_EQ(empty.layer().getLines()[0]->getBlocks()[0]->getAttached(), glyph);
}

TEST(TextLayout, DrawsCharactersWhereTheyWereLaidOut) {
  test::TextFixture f;
  CTextProperty p = f.property();
  p.left = 10;
  p.top = 4;
  p.color = 0x00FF00;
  f.setProperty(p);
  f.add("aあ\nb");
  f.gdi().clear();
  f.layer().draw(CMatrix2D(), 1.0f);
  // Lit: the text colour, give or take the rounding of coverage blending.
  const auto lit = [&](int x, int y) {
    const uint32_t pixel = f.gdi().getBackBuffer().getPixel({x, y});
    return (pixel & 0xFF00FF) == 0 && (pixel >> 8 & 0xFF) >= 0xF0;
  };
  const auto dark = [&](int x, int y) {
    return (f.gdi().getBackBuffer().getPixel({x, y}) & 0xFFFFFF) == 0;
  };
  // "a" 10 x 20 at (10, 14), "あ" 20 x 20 at (20, 14), "b" on the next line at (10, 44).
  EXPECT_TRUE(lit(10, 14));
  EXPECT_TRUE(lit(19, 33));
  EXPECT_TRUE(lit(39, 33));
  EXPECT_TRUE(dark(40, 14));
  EXPECT_TRUE(dark(10, 13));
  EXPECT_TRUE(lit(10, 44));
  EXPECT_TRUE(dark(20, 44));
  EXPECT_TRUE(f.layer().isLayoutDone());
}

TEST(TextLayout, CloneCopiesTheText) {
  test::TextFixture f;
  f.add("あいうえおか");
  auto copy = std::dynamic_pointer_cast<CTextLayer>(f.layer().clone(true));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getLines().size(), 2u);
  EXPECT_EQ(copy->getCharCount(), 6);
  EXPECT_NE(copy->getLines()[0], f.layer().getLines()[0]);
  copy->addText(f.text("き"));
  EXPECT_EQ(f.layer().getCharCount(), 6);
}

}  // namespace
}  // namespace velmora
