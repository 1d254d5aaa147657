// The glyph renderer: back-end chain, character codes, finished cells compared with
// hand-worked pixels, the glyph cache, atlas packing and the persistent cache.
#include "text/font/font_renderer.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/display_renderer.h"
#include "display/surface.h"
#include "file/process_state.h"
#include "image/image_loaders.h"
#include "image/png.h"
#include "render/memory_surface.h"
#include "support/temp_folder.h"
#include "text/font/glyph_painter.h"

namespace velmora {
namespace {

// A 2 x 2 glyph (coverage 255, 128 / 64, 255) at (1, 1) of a 3 x 4 cell; underline row 3,
// strike-out row 1, one pixel thick. Counts its glyph requests.
class TinyFont final : public CFont {
 public:
  // The underline row 3 is the bottom row of the 4-high cell. Shift JIS encoding lets two-byte
  // codes such as 0x8140 reach getGlyph as one code.
  explicit TinyFont(bool opens = true, bool color = false) : opens_(opens), color_(color) {
    underlineSize_ = strikeoutSize_ = 1;
    underlinePosition_ = 3;
    strikeoutPosition_ = 1;
    setEncoding(kCharsetSjis);
  }
  // This follows the renderer's convention that false means success. A font built with opens false
  // refuses every face, which the chain test relies on. The size is kept only when the font opens.
  bool open(const std::string&, int, uint8_t size, bool, bool) override {
    if (opens_) size_ = size;
    return !opens_;
  }
  // A true return marks the character as missing. Every call is counted, so a cached render shows
  // up as an unchanged request count. Codes 0x20 and 0x8140 get a 3 x 4 cell with no bitmap, so
  // only lines can mark them.
  bool getGlyph(uint16_t code, FontGlyph& glyph) override {
    ++requests;
    if (code == 0x7F) return true;  // a character the font lacks
    glyph = FontGlyph{};
    glyph.advance = 3;
    glyph.cellHeight = 4;
    if (code == 0x20 || code == 0x8140) return false;
    glyph.pixels = color_ ? colorPixels_ : pixels_;
    glyph.offsetX = glyph.offsetY = 1;
    glyph.width = glyph.height = 2;
    glyph.bytesPerPixel = color_ ? 4 : 1;
    // The pitch is the bytes per bitmap row: 2 pixels of 1 byte, or of 4 BGRA bytes.
    glyph.pitch = color_ ? 8 : 2;
    return false;
  }
  int requests = 0;

 private:
  bool opens_;
  bool color_;
  // The coverage is stored row by row: (0, 0) 255, (1, 0) 128, (0, 1) 64, (1, 1) 255.
  uint8_t pixels_[4] = {255, 128, 64, 255};
  // These are BGRA bytes per pixel. The last pixel has alpha 0, which checks that colour survives
  // even where nothing shows.
  uint8_t colorPixels_[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 0};
};

// Cell pixels as 0xAARRGGBB, row by row.
std::vector<uint32_t> cellPixels(const CFontRenderer::CClippedSurface& cell) {
  // A cell is a rectangle on a shared page surface, so pixels are read relative to its left and
  // top. The float bounds are truncated to ints.
  std::vector<uint32_t> out;
  const TRect<float>& r = cell.getRect();
  for (int y = 0; y < static_cast<int>(r.getHeight()); ++y)
    for (int x = 0; x < static_cast<int>(r.getWidth()); ++x)
      out.push_back(cell.getSurface()->getPixel(
          {static_cast<int>(r.getLeft()) + x, static_cast<int>(r.getTop()) + y}));
  return out;
}

// Unique faces keep the tests apart in the process-wide cache.
std::string uniqueFace() {
  // Successive calls give tiny0, tiny1 and so on, so no two fixtures share a cache key through
  // their face.
  static int n = 0;
  return "tiny" + std::to_string(n++);
}

struct Fixture {
  std::shared_ptr<TinyFont> font = std::make_shared<TinyFont>();
  // The member initialiser only gives the renderer a value. The constructor body builds it again
  // after the charset is set.
  CFontRenderer renderer{{font}, nullptr};
  explicit Fixture(bool underline = false, bool strikeout = false, bool shadow = false,
                   bool outline = false) {
    setProgramCharset(kCharsetSjis);
    renderer = CFontRenderer({font}, nullptr);
    // False means the font opened. Every fixture asks for size 16 under a face name of its own.
    EXPECT_FALSE(renderer.selectFont(uniqueFace(), 16, false, false, underline, strikeout));
    renderer.setShadow(shadow);
    renderer.setOutline(outline);
  }
};

// These colours have no alpha byte. Where a test adds a top byte, the expected pixels show that it
// is not used.
constexpr uint32_t kText = 0x112233;
constexpr uint32_t kShadow = 0x445566;
constexpr uint32_t kOutline = 0x778899;

TEST(FontRenderer, PlainFillAndLines) {
  const uint32_t T = 0x112233;
  struct Case {
    bool underline, strikeout;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {false,
       false,
       {0, 0, 0, 0, 0xFF000000 | T, 0x80000000 | T, 0, 0x40000000 | T, 0xFF000000 | T, 0, 0, 0}},
      {true,
       true,
       {0, 0, 0, 0xFF000000 | T, 0xFF000000 | T, 0xFF000000 | T, 0, 0x40000000 | T, 0xFF000000 | T,
        0xFF000000 | T, 0xFF000000 | T, 0xFF000000 | T}},
  };
  // Trace of the plain case: the glyph sits at (1, 1) of a 3-wide cell, so indices 4, 5, 7 and 8
  // take coverage 255, 128, 64 and 255 as alpha over the text colour. The strike-out fills row 1,
  // indices 3 to 5, and makes 128 opaque. The underline fills row 3, indices 9 to 11.
  for (const Case& c : cases) {
    Fixture f(c.underline, c.strikeout);
    // The 0xAB top byte is dropped: the opaque expected pixels come from coverage alone.
    const auto cell = f.renderer.renderGlyph('A', kText | 0xAB000000, 0, 0);
    ASSERT_FALSE(cell.empty());
    EXPECT_EQ(cell.getRect().getWidth(), 3);
    EXPECT_EQ(cell.getRect().getHeight(), 4);
    EXPECT_EQ(cellPixels(cell), c.pixels);
  }
}

TEST(FontRenderer, ShadowSitsOnePixelDownRight) {
  Fixture f(true, false, true, false);
  const auto cell = f.renderer.renderGlyph('A', kText, kShadow, kOutline);
  // The shadow widens and heightens the cell by one pixel, from 3 x 4 to 4 x 5.
  ASSERT_EQ(cell.getRect().getWidth(), 4);
  ASSERT_EQ(cell.getRect().getHeight(), 5);
  const std::vector<uint32_t> px = cellPixels(cell);
  const auto at = [&](int x, int y) { return px[y * 4 + x]; };
  // The shadow's underline runs across the whole cell at row 3 + 1.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, 4), 0xFF445566u) << x;
  // The fill blends over the transparent cell: blue = 0x33 * 255 / 256 = 50, / (255 / 255).
  EXPECT_EQ(at(1, 1), 0xFF102132u);
  // Bitmap pixel (1, 0), coverage 128, moves one pixel down and right to (3, 2), where the fill
  // has no pixel.
  EXPECT_EQ(at(3, 2), 0x80445566u);  // shadow only
  // The fill's underline row 3 covers the shadow's pixels there.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, 3), 0xFF112233u) << x;
}

TEST(FontRenderer, OutlineSurroundsTheFill) {
  Fixture f(false, false, false, true);
  const auto cell = f.renderer.renderGlyph('A', kText, kShadow, kOutline);
  // The outline adds a pixel on every side, from 3 x 4 to 5 x 6, and moves the fill to (2, 2).
  ASSERT_EQ(cell.getRect().getWidth(), 5);
  ASSERT_EQ(cell.getRect().getHeight(), 6);
  const std::vector<uint32_t> px = cellPixels(cell);
  const auto alpha = [&](int x, int y) { return px[y * 5 + x] >> 24; };
  // Mask: the 3 x 3 blocks of the four pixels from (1, 1): rows 1-4, columns 1-4.
  // The fill blends over it from (2, 2): coverage 128 and 64 over 255 give 254.
  const int expected[6][5] = {{0, 0, 0, 0, 0},         {0, 255, 255, 255, 128},
                              {0, 255, 255, 254, 255}, {0, 255, 254, 255, 255},
                              {0, 64, 255, 255, 255},  {0, 0, 0, 0, 0}};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(alpha(x, y), expected[y][x]) << x << "," << y;
  EXPECT_EQ(px[0] & 0xFFFFFF, kOutline);  // untouched mask pixels still take the colour
  // The fill sits at (2, 2): text over outline, both opaque.
  EXPECT_EQ(px[2 * 5 + 2], 0xFF102132u);
}

TEST(FontRenderer, ShadowAndOutlineTogether) {
  Fixture f(false, false, true, true);
  const auto cell = f.renderer.renderGlyph('A', kText, kShadow, kOutline);
  // With both effects the cell is three pixels larger each way: 3 + 3 by 4 + 3.
  EXPECT_EQ(cell.getRect().getWidth(), 6);
  EXPECT_EQ(cell.getRect().getHeight(), 7);
  const std::vector<uint32_t> px = cellPixels(cell);
  // The shadow at offset 3: bitmap pixel (1, 1) lands on (5, 5), outside the outline mask.
  // Blending the mask's 0 over it still costs one step of alpha: 255 * 255 >> 8 = 254, and
  // blue = ((0x66 * 255 >> 8) * 255 >> 8) / (254 / 255) = 100.
  EXPECT_EQ(px[5 * 6 + 5], 0xFE425364u);
  // The corner lies outside both the outline mask and the shadow, so it stays fully transparent.
  EXPECT_EQ(px[0] >> 24, 0u);
}

TEST(FontRenderer, SpacesAreEmptyCellsUnlessUnderlined) {
  Fixture plain;
  // A space still gives a cell of its advance by its height, just with every pixel zero.
  const auto space = plain.renderer.renderGlyph(0x20, kText, 0, 0);
  ASSERT_FALSE(space.empty());
  for (uint32_t p : cellPixels(space)) EXPECT_EQ(p, 0u);
  const auto wide = plain.renderer.renderGlyph(0x8140, kText, 0, 0);
  for (uint32_t p : cellPixels(wide)) EXPECT_EQ(p, 0u);

  Fixture underlined(true);
  const std::vector<uint32_t> px = cellPixels(underlined.renderer.renderGlyph(0x20, kText, 0, 0));
  // Indices 9 to 11 are row 3 of the 3 x 4 cell, which is the underline row.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(px[i], i >= 9 ? 0xFF112233u : 0u) << i;
}

TEST(FontRenderer, ColourGlyphsKeepTheirColours) {
  setProgramCharset(kCharsetSjis);
  auto font = std::make_shared<TinyFont>(true, true);
  CFontRenderer renderer({font}, nullptr);
  // The text colour is not applied to a colour glyph. Pixel (1, 1) takes bitmap bytes 1, 2, 3, 255
  // read as B, G, R, A.
  ASSERT_FALSE(renderer.selectFont(uniqueFace(), 16, false, false, false, false));
  const std::vector<uint32_t> px = cellPixels(renderer.renderGlyph('A', kText, 0, 0));
  EXPECT_EQ(px[1 * 3 + 1], 0xFF030201u);
  // The fourth bitmap pixel keeps its colour 0x0C0B0A with alpha 0.
  EXPECT_EQ(px[2 * 3 + 2], 0x000C0B0Au);
}

TEST(FontRenderer, CacheKeysTellColourSizeAndStyleApart) {
  Fixture f;
  const auto first = f.renderer.renderGlyph('A', kText, 0, 0);
  const int afterFirst = f.font->requests;
  const auto again = f.renderer.renderGlyph('A', kText | 0xFF000000, 0, 0);  // top byte ignored
  EXPECT_EQ(f.font->requests, afterFirst);
  // The same surface and rectangle show that the cached cell is handed back, not redrawn
  // elsewhere.
  EXPECT_EQ(again.getSurface(), first.getSurface());
  EXPECT_EQ(again.getRect(), first.getRect());

  // Five renders follow that each change one part of the key: text colour, shadow colour, outline
  // colour, the shadow flag and the size. Each one must rasterise again, which gives the + 5
  // below.
  f.renderer.renderGlyph('A', kText + 1, 0, 0);
  f.renderer.renderGlyph('A', kText, 1, 0);
  f.renderer.renderGlyph('A', kText, 0, 1);
  f.renderer.setShadow(true);
  f.renderer.renderGlyph('A', kText, 0, 0);
  f.renderer.setShadow(false);
  // Reusing getFaceName keeps the face, so only the size differs.
  ASSERT_FALSE(f.renderer.selectFont(f.renderer.getFaceName(), 17, false, false, false, false));
  f.renderer.renderGlyph('A', kText, 0, 0);
  EXPECT_EQ(f.font->requests, afterFirst + 5);

  // Missing characters and code 0 are empty and never cached.
  EXPECT_TRUE(f.renderer.renderGlyph(0x7F, kText, 0, 0).empty());
  EXPECT_TRUE(f.renderer.renderGlyph(0x7F, kText, 0, 0).empty());
  EXPECT_TRUE(f.renderer.renderGlyph(0, kText, 0, 0).empty());
  // Two requests for 0x7F bring the count to + 7, so code 0 never reaches the font.
  EXPECT_EQ(f.font->requests, afterFirst + 7);
}

TEST(FontRenderer, ChainTakesTheFirstBackEndThatOpens) {
  auto refuses = std::make_shared<TinyFont>(false);
  auto opens = std::make_shared<TinyFont>(true);
  CFontRenderer renderer({refuses, opens}, nullptr);
  EXPECT_TRUE(renderer.renderGlyph('A', 0, 0, 0).empty());  // nothing selected yet
  // The refusing back-end is tried first and skipped. The arguments are face, size, bold, italic,
  // underline and strike-out, as the style check below shows.
  ASSERT_FALSE(renderer.selectFont("x", 12, true, false, true, false));
  EXPECT_EQ(renderer.getCurrentFont(), opens);
  EXPECT_EQ(renderer.getStyle(), CFontRenderer::kBold | CFontRenderer::kUnderline);

  CFontRenderer none({refuses}, nullptr);
  // A true return means no back-end opened the face, yet the face name and size are still
  // recorded.
  EXPECT_TRUE(none.selectFont("y", 30, false, true, false, true));
  EXPECT_EQ(none.getCurrentFont(), nullptr);
  EXPECT_EQ(none.getFaceName(), "y");
  EXPECT_EQ(none.getSize(), 30);
}

TEST(FontRenderer, ReadCharCodeByCharset) {
  struct {
    int charset;
    std::string text;
    uint16_t code;
  } cases[] = {
      {kCharsetSjis, "A", 0x41},
      {kCharsetSjis, "\x82\xA0", 0x82A0},
      {kCharsetSjis, "\xE0\x40", 0xE040},
      {kCharsetSjis, "\xB1", 0xB1},
      {kCharsetSjis, "\x81", 0x8100},
      {kCharsetEucJp, "\xA4\xA2", 0xA4A2},
      {kCharsetEucJp, "\x8E\xB1", 0x8EB1},
      {kCharsetEucJp, "\x80", 0x80},
      {kCharsetUtf8, "\xE3\x81\x82x", 0x3042},
      {kCharsetUtf8, "z", 0x7A},
      {5, "A", 0},
  };
  // Without back-ends the code depends only on the program charset. A lone Shift JIS lead byte
  // comes back as high byte with low 0. UTF-8 reads only the first character, ignoring the
  // trailing 'x'. Charset 5 gives 0.
  for (const auto& c : cases) {
    setProgramCharset(c.charset);
    CFontRenderer renderer({}, nullptr);
    EXPECT_EQ(renderer.readCharCode(c.text), c.code) << c.charset << " " << c.text;
  }
  // This restores UTF-8 so later tests do not run under the last case's charset.
  setProgramCharset(kCharsetUtf8);
}

TEST(GlyphBlend, HandWorkedValues) {
  struct {
    uint8_t cell[4];
    uint32_t color;
    int alpha;
    uint8_t out[4];
  } cases[] = {
      {{0, 0, 0, 0}, 0xFFFFFF, 255, {254, 254, 254, 255}},
      {{10, 20, 30, 128}, 0xC8C8C8, 128, {136, 138, 142, 191}},
      {{10, 20, 30, 0}, 0x000000, 0, {10, 20, 30, 0}},  // nothing over nothing: left alone
      {{100, 100, 100, 255}, 0x000000, 0, {98, 98, 98, 254}},
  };
  // The cases show that blending rounds down one step. Full white over nothing gives 254 in each
  // channel. Alpha 0 over an opaque pixel drops it to 98 and 254. Alpha 0 over alpha 0 leaves the
  // pixel untouched.
  for (const auto& c : cases) {
    uint8_t pixel[4] = {c.cell[0], c.cell[1], c.cell[2], c.cell[3]};
    blendGlyphPixel(pixel, c.color, c.alpha);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel[i], c.out[i]) << i;
  }
}

// A 2 x 2 bitmap painted in plain fill at offsets that hang past each edge of a 3 x 3 cell:
// only the pixels over the cell are written.
TEST(GlyphPainter, BitmapIsClippedToTheCell) {
  // Coverage by offset: at (-1, -1) only pixel (1, 1), 40 = 0x28, lands on cell (0, 0). At (2, 2)
  // pixel (0, 0), 10, lands on (2, 2). At (2, -1) pixel (0, 1), 30, lands on (2, 0). At (-1, 2)
  // pixel (1, 0), 20, lands on (0, 2). The last two offsets miss the cell entirely.
  const uint8_t coverage[4] = {10, 20, 30, 40};
  const uint32_t T = 0x010203;
  struct Case {
    int x, y;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {-1, -1, {0x28000000 | T, 0, 0, 0, 0, 0, 0, 0, 0}},
      {2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0x0A000000 | T}},
      {2, -1, {0, 0, 0x1E000000 | T, 0, 0, 0, 0, 0, 0}},
      {-1, 2, {0, 0, 0, 0, 0, 0, 0x14000000 | T, 0, 0}},
      {3, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0, -2, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> cell(9, 0);
    FontGlyph glyph;
    glyph.pixels = coverage;
    glyph.offsetX = c.x;
    glyph.offsetY = c.y;
    glyph.width = glyph.height = 2;
    glyph.bytesPerPixel = 1;
    glyph.pitch = 2;
    GlyphPaint paint;
    paint.textColor = T;
    // The row pitch is 12 bytes: 3 pixels of 4 bytes in a 3 x 3 cell.
    paintGlyph(GlyphCell{reinterpret_cast<uint8_t*>(cell.data()), 12, 3, 3}, glyph, {}, paint);
    EXPECT_EQ(cell, c.pixels) << c.x << "," << c.y;
  }
}

// Pages from a renderer whose surfaces are not plain memory surfaces may hold anything after
// create; the atlas clears them so that every cell starts transparent.
TEST(FontAtlas, PagesOfOtherSurfacesAreCleared) {
  class DirtySurface final : public CSurface {
   public:
    bool create(int32_t width, int32_t height, int32_t format, bool renderTarget) override {
      // False is success here too. The 0xABABABAB fill makes any page the atlas forgets to clear
      // show a non-zero pixel.
      if (CSurface::create(width, height, format, renderTarget)) return true;
      fill(0xABABABAB);
      return false;
    }
  };
  class DirtyRenderer final : public IDisplayRenderer {
   public:
    void clear() override {}
    std::shared_ptr<ISurface> getRenderTarget() const override { return nullptr; }
    void setRenderTarget(std::shared_ptr<ISurface>) override {}
    std::shared_ptr<ILayer> createLayer() override { return nullptr; }
    std::shared_ptr<ISurface> createSurface() override { return std::make_shared<DirtySurface>(); }
  };
  CFontRenderer::CAtlas atlas(std::make_shared<DirtyRenderer>());
  // (511, 511) is the far corner of the 512 x 512 page.
  for (const TPoint<int> at : {TPoint<int>(0, 0), TPoint<int>(200, 300), TPoint<int>(511, 511)})
    EXPECT_EQ(atlas.getPage()->getPixel(at), 0u);
}

TEST(FontAtlas, ShelvesAndPages) {
  const int64_t before = CFontRenderer::atlasByteCount();
  CFontRenderer::CAtlas atlas(nullptr);
  // Building the atlas creates its first page at once and adds 512 x 512 x 4 = 1048576 bytes to
  // the process-wide count.
  EXPECT_EQ(CFontRenderer::atlasByteCount(), before + 1048576);
  const auto firstPage = atlas.getPage();
  std::vector<TRect<float>> cells;
  // Cells 100 wide and 20 to 25 high are packed with one empty column between them: lefts 0, 101,
  // 202, 303 and 404.
  for (int i = 0; i < 6; ++i) cells.push_back(atlas.allocate(100, 20 + i).getRect());
  EXPECT_EQ(cells[4].getLeft(), 404);
  EXPECT_EQ(cells[4].getTop(), 0);
  EXPECT_EQ(cells[5].getLeft(), 0);  // 505 + 100 passes the edge: a new shelf
  EXPECT_EQ(cells[5].getTop(), 25);  // below the tallest cell (24) and one empty row
  // Fill the page shelf by shelf until a cell no longer fits below the last shelf.
  CFontRenderer::CClippedSurface last;
  int shelves = 0;
  // Each 512-wide cell fills a shelf alone. A shelf starts one row below the tallest cell of the
  // shelf above, so the first one here starts at 25 + 25 + 1 = 51.
  do {
    last = atlas.allocate(512, 100);
    ++shelves;
  } while (last.getSurface() == firstPage);
  EXPECT_EQ(shelves, 5);  // shelves at 51, 152, 253, 354; 455 + 100 does not fit
  EXPECT_EQ(last.getRect().getTop(), 0);
  EXPECT_EQ(CFontRenderer::atlasByteCount(), before + 2 * 1048576);
  // A cell wider than a page is refused, and no further page is added for it.
  EXPECT_TRUE(atlas.allocate(513, 10).empty());
}

TEST(FontRenderer, GlyphLargerThanAPageIsRefused) {
  class HugeFont final : public CFont {
   public:
    bool open(const std::string&, int, uint8_t, bool, bool) override { return false; }
    // An advance of 600 is wider than the 512 page, so no atlas cell can hold the glyph.
    bool getGlyph(uint16_t, FontGlyph& glyph) override {
      glyph = FontGlyph{};
      glyph.advance = 600;
      glyph.cellHeight = 40;
      return false;
    }
  };
  CFontRenderer renderer({std::make_shared<HugeFont>()}, nullptr);
  ASSERT_FALSE(renderer.selectFont(uniqueFace(), 40, false, false, true, false));
  EXPECT_TRUE(renderer.renderGlyph('W', kText, 0, 0).empty());
}

TEST(FontCacheFile, SavedCellsComeBackWithTheirPixels) {
  test::TempFolder folder;
  Fixture f(false, false, false, true);
  // An outlined cell gives the saved page pixels with varied alpha to round-trip.
  const auto original = f.renderer.renderGlyph('A', kText, 0, kOutline);
  const std::vector<uint32_t> pixels = cellPixels(original);
  const std::string prefix = folder.str() + "/cache/";
  // Pages are saved as "<n>.png" beside "index.dat" under the prefix. False means the save worked.
  ASSERT_FALSE(CFontRenderer::saveFontCache(prefix));
  EXPECT_TRUE(std::filesystem::exists(prefix + "0.png"));
  EXPECT_TRUE(std::filesystem::exists(prefix + "index.dat"));

  // The loaders need the PNG decoder to read the saved pages back.
  auto loaders = std::make_shared<CImageLoaders>(nullptr);
  loaders->addLoader(std::make_shared<CPng>());
  const std::size_t cached = CFontRenderer::glyphCacheSize();
  CFontRenderer::loadFontCache(nullptr, nullptr, loaders, prefix);
  EXPECT_EQ(CFontRenderer::glyphCacheSize(), cached);  // every entry replaced in place
  const int requests = f.font->requests;
  const auto loaded = f.renderer.renderGlyph('A', kText, 0, kOutline);
  EXPECT_EQ(f.font->requests, requests);  // nothing rasterised again
  // A new surface shows the cell now lives on a page loaded from disk.
  EXPECT_NE(loaded.getSurface(), original.getSurface());
  EXPECT_EQ(loaded.getRect(), original.getRect());
  EXPECT_EQ(cellPixels(loaded), pixels);
}

TEST(FontCacheFile, DamagedIndexIsReadAsFarAsItGoes) {
  test::TempFolder folder;
  Fixture f;
  const auto original = f.renderer.renderGlyph('B', kText, 0, 0);
  const std::string prefix = folder.str() + "/c/";
  ASSERT_FALSE(CFontRenderer::saveFontCache(prefix));
  std::string index;
  {
    std::FILE* file = std::fopen((prefix + "index.dat").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      index.append(buffer, n);
    std::fclose(file);
  }
  auto loaders = std::make_shared<CImageLoaders>(nullptr);
  loaders->addLoader(std::make_shared<CPng>());
  // The cuts are empty, 3 bytes, half, and one byte short. Each truncated index is loaded, and the
  // check at the end shows none of them broke the cache.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, index.size() / 2, index.size() - 1}) {
    folder.write("c/index.dat", index.substr(0, cut));
    CFontRenderer::loadFontCache(nullptr, nullptr, loaders, prefix);
  }
  // A lying count and pages that are missing change nothing either.
  std::string lying = index;
  // Setting the first three bytes to 0xFF makes the index claim far more entries than it holds.
  lying[0] = lying[1] = lying[2] = '\xFF';
  folder.write("c/index.dat", lying);
  // Removing page 0 leaves the index pointing at an image that cannot be loaded.
  std::filesystem::remove(prefix + "0.png");
  CFontRenderer::loadFontCache(nullptr, nullptr, loaders, prefix);
  const auto after = f.renderer.renderGlyph('B', kText, 0, 0);
  EXPECT_FALSE(after.empty());
  // 'B' still renders with its original rectangle after all the failed loads.
  EXPECT_EQ(after.getRect(), original.getRect());
}

}  // namespace
}  // namespace velmora
