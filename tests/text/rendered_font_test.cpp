// Pre-rendered fonts: each magic's code table, the header of "rft3", the charset cache,
// blank spaces, and damaged files.
#include "text/font/rendered_font.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file/file.h"
#include "image/image_loaders.h"
#include "support/temp_folder.h"
#include "text/font/font_log.h"
#include "text/font/rendered_font_file.h"
#include "text/font_fixtures.h"

namespace velmora {
namespace {

using test::pngImage;
using test::rftFile;

// Builds .rft files in temporary folders with rftFile and reads them through CRenderedFont and
// CRenderedFontFile, with PNG glyph records decoded by the loaders made here. A font is opened
// with a face path and a size; the tests write the file as the face path followed by "_size.rft".
// glyphImage makes gray pixels that depend on their position and on the code, so a glyph read from
// the wrong slot or row gives a wrong byte. rft3 files get a "[FONT]" text header as record 0, and
// damaged files are checked against open and getGlyph results and against the font log.
std::shared_ptr<CImageLoaders> pngLoaders() {
  auto loaders = std::make_shared<CImageLoaders>(nullptr);
  // PNG is the only format these loaders can decode.
  loaders->addLoader(std::make_shared<CPng>());
  return loaders;
}

// A w x h coverage glyph whose pixel value encodes its place and the code's low byte.
std::string glyphImage(int w, int h, uint16_t code) {
  // For code 0x41 the pixel at (1, 2) is 0x41 + 16 + 2 = 0x53.
  return pngImage(w, h, kSurfaceGray8, [&](int x, int y) { return (code + x * 16 + y) & 0xFF; });
}

struct RftCase {
  const char* magic;
  int charset;
  bool utf8Header;
  uint16_t code;
  bool found;
};

TEST(RenderedFont, EachMagicFindsItsCodes) {
  const RftCase cases[] = {
      {"rft0", 0, false, 0x41, true},    {"rft0", 0, false, 0x8141, true},
      {"rft0", 2, false, 0x8140, false},  // its double-byte range starts one code later
      {"rft1", 0, false, 0x8140, true},  {"rft1", 0, false, 0xF9FC, true},
      {"rft1", 0, false, 0xFA40, false}, {"rft1", 0, false, 0x7F, false},
      {"rft2", 0, false, 0xE040, true},  {"rft3", 0, false, 0x889F, true},
      {"rft3", 2, true, 0x3042, true},   {"rft3", 2, true, 0xFFFF, true},
      {"rft3", 2, true, 0xD800, false},  // surrogates have no slots
  };
  test::TempFolder folder;
  int n = 0;
  for (const RftCase& c : cases) {
    SCOPED_TRACE(std::string(c.magic) + " code " + std::to_string(c.code));
    // Only the rft2 cases use 32-bit colour glyphs.
    const bool color = std::string(c.magic) == "rft2";
    std::map<uint16_t, std::string> records;
    const std::string glyph =
        color ? pngImage(3, 5, kSurfaceArgb32, [](int x, int y) { return 0x80102030u + x + y; })
              : glyphImage(3, 5, c.code);
    // A code expected to be missing gets nothing; its glyph is stored under 0x41 instead.
    const uint16_t stored = c.found ? c.code : 0x41;
    records[stored] = glyph;
    if (std::string(c.magic) == "rft3")
      records[0] = std::string("[FONT]\nCHARSET=") + (c.utf8Header ? "UTF-8" : "SJIS") + "\n";
    // Every file gets an "A" glyph, whichever code the case checks.
    if (!records.count(0x41)) records[0x41] = glyphImage(3, 5, 0x41);
    // Each case gets its own face name, so no case is read under a charset decided for an earlier
    // file of the same name.
    const std::string face = (folder / ("face" + std::to_string(n++))).string();
    // folder.write takes a name relative to the folder, so the folder path and its separator are
    // cut off the face path.
    folder.write(face.substr(folder.str().size() + 1) + "_16.rft",
                 rftFile(c.magic, c.utf8Header, records));

    CRenderedFont font(pngLoaders(), nullptr);
    font.setEncoding(c.charset);
    ASSERT_FALSE(font.open(face, 128, 16, false, false));
    EXPECT_EQ(font.isColor32(), color);
    FontGlyph g;
    // getGlyph returns true on failure, so the expected result is the opposite of found.
    ASSERT_EQ(font.getGlyph(c.code, g), !c.found);
    if (!c.found) continue;
    EXPECT_EQ(g.advance, 3);
    EXPECT_EQ(g.cellHeight, 5);
    EXPECT_EQ(g.width, 3);
    EXPECT_EQ(g.height, 5);
    EXPECT_EQ(g.offsetX, 0);
    EXPECT_EQ(g.offsetY, 0);
    EXPECT_EQ(g.bytesPerPixel, color ? 4 : 1);
    // Colour rows are 3 pixels of 4 bytes, 12 bytes; gray rows are 3 bytes.
    EXPECT_EQ(g.pitch, color ? 12 : 3);
    if (color) {
      // Pixel (1, 2) starts at 12 x 2 + 4 = 28; its blue byte is the low byte of 0x80102030 + 1 +
      // 2.
      EXPECT_EQ(g.pixels[12 * 2 + 4 + 0], 0x30 + 3);  // blue of (1, 2)
      EXPECT_EQ(g.pixels[12 * 2 + 4 + 3], 0x80);
    } else {
      // Pixel (1, 2) is at 3 x 2 + 1 = 7 and holds code + 16 + 2, as glyphImage makes it.
      EXPECT_EQ(g.pixels[3 * 2 + 1], (c.code + 16 + 2) & 0xFF);
    }
  }
}

TEST(RenderedFont, HeaderGivesLinesAndColour) {
  test::TempFolder folder;
  folder.write(
      "f_20.rft",
      rftFile("rft3", false,
              {{0,
                "[FONT]\nSTRIKEOUT_SIZE=2\nSTRIKEOUT_POSITION=9\nUNDERSCORE_SIZE=1\n"
                "UNDERSCORE_POSITION=17\nCOLOR_32=1\n"},
               {0x41, pngImage(2, 2, kSurfaceArgb32, [](int, int) { return 0xFF00FF00u; })}}));
  CRenderedFont font(pngLoaders(), nullptr);
  ASSERT_FALSE(font.open((folder / "f").string(), 128, 20, false, false));
  EXPECT_EQ(font.getStrikeoutSize(), 2);
  EXPECT_EQ(font.getStrikeoutPosition(), 9);
  EXPECT_EQ(font.getUnderlineSize(), 1);
  EXPECT_EQ(font.getUnderlinePosition(), 17);
  EXPECT_TRUE(font.isColor32());
  // getSize gives the size the font was opened at, 20, not the 2 by 2 glyph's size.
  EXPECT_EQ(font.getSize(), 20);
}

TEST(RenderedFont, HeaderlessFileNeedsTheLetterA) {
  test::TempFolder folder;
  folder.write("with_12.rft", rftFile("rft1", false, {{0x41, glyphImage(2, 2, 0x41)}}));
  // An index that ends before the slot of "A".
  folder.write("without_12.rft", rftFile("rft1", false, {}).substr(0, 4 + 8 * 0x20));
  CRenderedFont font(pngLoaders(), nullptr);
  EXPECT_FALSE(font.open((folder / "with").string(), 128, 12, false, false));
  // Without a header the underline size stays 0.
  EXPECT_EQ(font.getUnderlineSize(), 0);
  EXPECT_TRUE(font.open((folder / "without").string(), 128, 12, false, false));
  // A failed open keeps the previous file.
  EXPECT_EQ(font.getFileName(), (folder / "with").string() + "_12.rft");
}

TEST(RenderedFont, MissingSpacesAreBlankAndOtherCodesFail) {
  test::TempFolder folder;
  // 0x20 and 0x8140 have no slot in "rft0"; 0x42 has an empty one, which cannot be decoded.
  folder.write("s_15.rft", rftFile("rft0", false, {{0x41, glyphImage(2, 2, 0x41)}}));
  CRenderedFont font(pngLoaders(), nullptr);
  font.setEncoding(0);
  ASSERT_FALSE(font.open((folder / "s").string(), 128, 15, false, false));
  struct {
    uint16_t code;
    bool fails;
    int advance;
  } cases[] = {{0x20, false, 8}, {0x8140, false, 15}, {0x3000, false, 15}, {0x42, true, 0}};
  for (const auto& c : cases) {
    FontGlyph g;
    ASSERT_EQ(font.getGlyph(c.code, g), c.fails) << c.code;
    if (c.fails) continue;
    EXPECT_EQ(g.pixels, nullptr);
    EXPECT_EQ(g.advance, c.advance);
    EXPECT_EQ(g.cellHeight, 15);
    // Blank glyphs report zero bytes per pixel as well as no pixels.
    EXPECT_EQ(g.bytesPerPixel, 0);
  }
}

TEST(RenderedFont, CharsetOfAFileIsDecidedOnce) {
  test::TempFolder folder;
  const std::string file = folder.write(
      "c_10.rft",
      rftFile("rft3", true, {{0, "[FONT]\nCHARSET=UTF-8\n"}, {0x3042, glyphImage(2, 2, 1)}}));
  CRenderedFont font(pngLoaders(), nullptr);
  ASSERT_FALSE(font.open((folder / "c").string(), 128, 10, false, false));
  FontGlyph g;
  EXPECT_FALSE(font.getGlyph(0x3042, g));
  // The same name now holding a Shift_JIS header is still read with the Unicode table.
  folder.write("c_10.rft", rftFile("rft3", true, {{0, "[FONT]\n"}, {0x3042, glyphImage(2, 2, 1)}}));
  EXPECT_FALSE(font.getGlyph(0x3042, g));
}

TEST(RenderedFontFile, RecordReadsAsAFileOfItsOwn) {
  test::TempFolder folder;
  const std::string file =
      folder.write("r.rft", rftFile("rft1", false, {{0x41, "abcdef"}, {0x42, "XYZ"}}));
  CRenderedFontFile glyph(nullptr);
  EXPECT_TRUE(glyph.open(file));
  ASSERT_FALSE(glyph.openGlyph(file, 0x41));
  EXPECT_EQ(glyph.getSize(), 6);
  EXPECT_EQ(glyph.getFormatVersion(), 1);
  char buffer[16] = {};
  // read stops at the record's six bytes, although the buffer holds 16.
  EXPECT_EQ(glyph.read(buffer, 16), 6);  // never into the next record
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  EXPECT_EQ(glyph.tell(), 6);
  // Seeking 2 back from the end succeeds and returns 0, leaving "ef" to read.
  EXPECT_EQ(glyph.seek(-2, 2), 0);
  EXPECT_EQ(glyph.read(buffer, 16), 2);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  glyph.seek(1, 0);
  EXPECT_EQ(glyph.seek(100, 1), 0);  // outside the record: refused without moving
  EXPECT_EQ(glyph.tell(), 1);
  glyph.seek(-1, 0);
  EXPECT_EQ(glyph.tell(), -1);
  EXPECT_EQ(glyph.read(buffer, 4), 0);
  EXPECT_EQ(glyph.close(), 0);
  // A second close on a closed record returns -1.
  EXPECT_EQ(glyph.close(), -1);
  // The name without ".rft" opens too.
  EXPECT_FALSE(glyph.openGlyph(file.substr(0, file.size() - 4), 0x42));
  EXPECT_EQ(glyph.getSize(), 3);
}

TEST(RenderedFont, DamagedFilesAreRefusedAndLogged) {
  std::vector<std::string> log;
  setFontLogSink([&](int, const std::string& line) { log.push_back(line); });
  test::TempFolder folder;
  std::string lyingHeader = rftFile("rft3", false, {{0x41, glyphImage(2, 2, 1)}});
  // The header record is made to claim an offset of 0x10 and a size of 0xFFFFFFF0.
  test::putU32(lyingHeader, 4, 0x10);
  test::putU32(lyingHeader, 8, 0xFFFFFFF0u);  // a header "size" far past the file
  std::string outside = rftFile("rft1", false, {{0x41, glyphImage(2, 2, 1)}});
  // The rft1 slot read for "A" is given an offset of 0x10000000.
  test::putU32(outside, 4 + 8 * 0x20, 0x10000000u);  // the slot of 'A' points past the end
  struct {
    const char* name;
    std::string bytes;
    bool opens;
    bool glyph;
  } cases[] = {
      {"magic", "rftX" + std::string(64, '\0'), false, false},
      {"short", "rf", false, false},
      {"index_cut", std::string("rft1") + std::string(20, '\0'), false, false},
      // The header cannot be read, so the file counts as one without a header.
      {"lying_header", lyingHeader, true, true},
      {"outside", outside, true, false},
      {"garbage", rftFile("rft1", false, {{0x41, "not an image at all"}}), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write(std::string(c.name) + "_9.rft", c.bytes);
    CRenderedFont font(pngLoaders(), nullptr);
    const std::string face = (folder / c.name).string();
    // open returns true on failure, so the expected result is the opposite of opens.
    ASSERT_EQ(font.open(face, 128, 9, false, false), !c.opens);
    FontGlyph g;
    EXPECT_EQ(font.getGlyph(0x41, g), !c.glyph);
  }
  setFontLogSink(nullptr);
  const auto mentions = [&](const std::string& name) {
    for (const std::string& line : log)
      if (line.find(name) != std::string::npos) return true;
    return false;
  };
  // A bad magic and an undecodable record are both logged with the file name.
  EXPECT_TRUE(mentions("magic_9.rft"));
  EXPECT_TRUE(mentions("garbage_9.rft"));
}

}  // namespace
}  // namespace velmora
