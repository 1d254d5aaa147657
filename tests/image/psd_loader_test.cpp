// Photoshop documents built in memory by a small writer: merged image and layers, raw and
// PackBits, refusals, unmatting and damaged data.
#include "image/psd_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file/file.h"
#include "render/memory_surface.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits of v high byte first, the byte order of every number in these documents;
// higher bits are dropped, so put16(b, 0x12345) writes 0x23, 0x45.
void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
// Big-endian 32 bits written as two halves: put32(b, 0x01020304) appends 01 02 03 04.
void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
// Copies the characters with no length byte or terminator, as signatures and keys need.
void putText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// PackBits: runs of 3 or more equal bytes repeat, everything else is copied literally.
Bytes packBits(const Bytes& row) {
  Bytes out;
  size_t i = 0;
  // Each pass emits one packet: a header byte, then either one repeated byte or the literal bytes.
  while (i < row.size()) {
    // run counts the equal bytes starting at i, capped at 128, the longest run one header can
    // express.
    size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      // For runs of 3 to 128 the header 257 - run lies between 129 and 254, which is 1 - run as a
      // signed byte. Example: row {5,5,5,5,1,2} gives 253, 5, then the literal 1, 1, 2.
      out.push_back(uint8_t(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // A literal stretches until three equal bytes begin, so the next pass can pack them as a run.
    // n is at least 1, because a run shorter than 3 fails the triple test at n = 0.
    size_t n = 0;
    while (i + n < row.size() && n < 128) {
      if (i + n + 2 < row.size() && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2])
        break;
      ++n;
    }
    // A literal header of n - 1 lies in 0 to 127, so it never looks like a repeat header.
    out.push_back(uint8_t(n - 1));
    out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + n));
    i += n;
  }
  return out;
}

// A fixed 26-byte header followed by empty colour mode data and a four-byte resource section.
// Tests patch it by offset: channels at 12 and 13, height at 14 to 17, width at 18 to 21, depth at
// 22 and 23, mode at 24 and 25.
Bytes header(int channels, int width, int height, int depth = 8, int mode = 3) {
  Bytes b;
  putText(b, "8BPS");
  put16(b, 1);
  b.insert(b.end(), 6, 0);
  put16(b, channels);
  // Height comes before width in this layout.
  put32(b, height);
  put32(b, width);
  put16(b, depth);
  put16(b, mode);
  put32(b, 0);  // colour mode data
  // The resource section holds only the four bytes after it, so the next section starts at offset
  // 38.
  put32(b, 4);  // image resources
  putText(b, "abcd");
  return b;
}

// planes[c] holds width*height bytes of channel c.
Bytes mergedDocument(const std::vector<Bytes>& planes, int width, int height, bool rle) {
  Bytes b = header(int(planes.size()), width, height);
  // With the layer and mask section empty, the merged image's compression field sits at offsets 42
  // and 43. A value of 1 selects PackBits and 0 selects raw planes.
  put32(b, 0);  // layer and mask information
  put16(b, rle ? 1 : 0);
  if (!rle) {
    // Raw data is plane after plane, each width*height bytes, with no row padding.
    for (const Bytes& p : planes) b.insert(b.end(), p.begin(), p.end());
    return b;
  }
  // PackBits first writes a table of every row's byte count, plane-major, and only then all packed
  // rows in the same order. The first count therefore sits at offsets 44 and 45.
  std::vector<Bytes> rows;
  for (const Bytes& p : planes) {
    for (int y = 0; y < height; ++y) {
      rows.push_back(packBits(Bytes(p.begin() + y * width, p.begin() + (y + 1) * width)));
      put16(b, uint32_t(rows.back().size()));
    }
  }
  for (const Bytes& r : rows) b.insert(b.end(), r.begin(), r.end());
  return b;
}

struct LayerRecord {
  int top = 0, left = 0, bottom = 2, right = 2;
  std::vector<int16_t> ids = {-1, 0, 1, 2};
  std::vector<Bytes> planes;  // one per id, width*height bytes
  std::string key = "norm";
  uint8_t opacity = 255;
  // In these tests, bit 0x02 makes a layer hidden, while 0x01 leaves it visible.
  uint8_t flags = 0;
  std::string name = "layer";
  bool rle = false;
  bool extraBlock = true;
};

// Builds a 4 by 4 RGB document whose layer information holds the records. The count is passed
// separately, so a test can give it either sign.
Bytes layeredDocument(const std::vector<LayerRecord>& records, int16_t count) {
  Bytes b = header(3, 4, 4);
  Bytes info;
  put16(info, uint16_t(count));
  for (const LayerRecord& s : records) {
    // Bounds are written top, left, bottom, right, and the layer surface is right - left wide.
    put32(info, uint32_t(s.top));
    put32(info, uint32_t(s.left));
    put32(info, uint32_t(s.bottom));
    put32(info, uint32_t(s.right));
    put16(info, uint32_t(s.ids.size()));
    for (int16_t id : s.ids) {
      put16(info, uint16_t(id));
      put32(info, 0);
    }
    putText(info, "8BIM");
    putText(info, s.key);
    info.push_back(s.opacity);
    info.push_back(0);  // clipping
    info.push_back(s.flags);
    info.push_back(0);  // filler
    put32(info, 0);     // extra data length
    put32(info, 0);     // mask data
    put32(info, 3);     // blending ranges
    info.insert(info.end(), 3, 7);
    // The name is a Pascal string: a length byte, then the characters, then 0xEE padding so that
    // the length byte plus the name fill a multiple of four. "abcde" gets two padding bytes and
    // "abc" none.
    info.push_back(uint8_t(s.name.size()));
    putText(info, s.name);
    const size_t n = s.name.size();
    if ((n + 1) % 4) info.insert(info.end(), 4 - (n + 1) % 4, 0xEE);
    // An additional-information block with key "luni", length 2 and two zero bytes, which the
    // loader has to step over.
    if (s.extraBlock) {
      putText(info, "8BIMluni");
      put32(info, 2);
      info.insert(info.end(), 2, 0);
    }
  }
  // Channel data follows all the records, in record order and, within a record, in id order.
  for (const LayerRecord& s : records) {
    // Inverted bounds are clamped to zero, so they write no rows.
    const int w = std::max(0, s.right - s.left), h = std::max(0, s.bottom - s.top);
    for (size_t c = 0; c < s.ids.size(); ++c) {
      put16(info, s.rle ? 1 : 0);
      // A record without planes gets an empty plane, so raw data writes only the compression
      // field.
      const Bytes& p = s.planes.empty() ? Bytes() : s.planes[c];
      if (!s.rle) {
        info.insert(info.end(), p.begin(), p.end());
        continue;
      }
      if (p.empty()) {
        // No pixels given: rows of zero bytes, which leave the surface as created.
        for (int y = 0; y < h; ++y) put16(info, 0);
        continue;
      }
      // Uses the same table-then-rows layout as the merged image, once per channel.
      std::vector<Bytes> rows;
      for (int y = 0; y < h; ++y) {
        rows.push_back(packBits(Bytes(p.begin() + y * w, p.begin() + (y + 1) * w)));
        put16(info, uint32_t(rows.back().size()));
      }
      for (const Bytes& r : rows) info.insert(info.end(), r.begin(), r.end());
    }
  }
  // The section length counts the four bytes of the inner length field plus the layer information.
  put32(b, uint32_t(info.size() + 4));
  put32(b, uint32_t(info.size()));
  b.insert(b.end(), info.begin(), info.end());
  // A raw compression field for the merged image, with no merged pixels after it. These last two
  // bytes are what the damaged-layer tests count back from.
  put16(b, 0);
  return b;
}

class PsdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps the files of different tests apart; TearDown deletes the file.
    path = fs::temp_directory_path() /
           ("velmora_psd_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".psd");
  }
  void TearDown() override { fs::remove(path); }
  // Each call rewrites the same path and reopens the shared file member, so every returned
  // reference reads the newest bytes. Like the loaders, open returns false on success.
  CFile& open(const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_FALSE(file.open(path.string()));
    return file;
  }
  // Refills list, width and height, and the factory hands each layer a fresh plain surface.
  bool layers(const Bytes& bytes) {
    return loader.loadLayers(list, width, height, open(bytes),
                             [] { return std::make_shared<CSurface>(); });
  }
  fs::path path;
  CFile file;
  CPsdLoader loader;
  CPsdLoader::PictureList list;
  int32_t width = 0, height = 0;
};

TEST_F(PsdTest, MergedImageRawAndPackBits) {
  const int w = 5, h = 3;
  // The fourth plane is fully opaque alpha. Three- and four-channel documents must therefore give
  // identical pixels and differ only in format.
  std::vector<Bytes> planes(4, Bytes(w * h));
  for (int i = 0; i < w * h; ++i) {
    // Over 15 pixels, i*10 peaks at 140 and 200 - i stays at or above 186, so no byte wraps.
    planes[0][i] = uint8_t(i * 10);   // red
    planes[1][i] = 7;                 // green
    planes[2][i] = uint8_t(200 - i);  // blue
    planes[3][i] = 255;
  }
  for (bool rle : {false, true}) {
    for (int channels : {3, 4}) {
      SCOPED_TRACE(testing::Message() << "rle " << rle << " channels " << channels);
      CSurface s;
      std::vector<Bytes> used(planes.begin(), planes.begin() + channels);
      ASSERT_FALSE(loader.load(s, open(mergedDocument(used, w, h, rle))));
      EXPECT_EQ(s.getWidth(), w);
      EXPECT_EQ(s.getHeight(), h);
      EXPECT_EQ(s.getFormat(), channels == 3 ? kSurfaceRgb32 : kSurfaceArgb32);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const int i = y * w + x;
          // Packs alpha, red, green and blue from the high byte down. Pixel 4 gives 0xFF2807C4.
          const uint32_t want = 0xFF000000u | uint32_t(i * 10) << 16 | 7u << 8 | uint32_t(200 - i);
          EXPECT_EQ(s.getPixel({x, y}), want) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(PsdTest, AlphaFinishing) {
  // An alpha channel of zeros shows opaque.
  CSurface s;
  // Every channel is 100 (0x64) across the 2 by 2 image, and then alpha is set to all zeros.
  std::vector<Bytes> planes(4, Bytes(4, 100));
  planes[3] = Bytes(4, 0);
  ASSERT_FALSE(loader.load(s, open(mergedDocument(planes, 2, 2, false))));
  EXPECT_EQ(s.getPixel({1, 1}), 0xFF646464u);
  // Colour 128 at alpha 128 unmattes to 1; alpha 255 and alpha 0 keep their colours.
  planes = {Bytes{128, 128, 9, 9}, Bytes{128, 128, 9, 9}, Bytes{128, 128, 9, 9},
            Bytes{128, 255, 0, 1}};
  // The same checks, this time through the PackBits path.
  ASSERT_FALSE(loader.load(s, open(mergedDocument(planes, 2, 2, true))));
  EXPECT_EQ(s.getPixel({0, 0}), 0x80010101u);
  EXPECT_EQ(s.getPixel({1, 0}), 0xFF808080u);
  EXPECT_EQ(s.getPixel({0, 1}), 0x00090909u);
  EXPECT_EQ(s.getPixel({1, 1}), 0x01000000u);  // (9-255)*256/1 clamps to 0
  // Constructed with false, the loader keeps the stored colour under partial alpha, so 128 stays
  // 128.
  CPsdLoader plain(false);
  ASSERT_FALSE(plain.load(s, open(mergedDocument(planes, 2, 2, true))));
  EXPECT_EQ(s.getPixel({0, 0}), 0x80808080u);
}

TEST_F(PsdTest, RefusedDocuments) {
  std::vector<Bytes> planes(3, Bytes(4, 1));
  // A 44-byte prefix plus 12 raw pixel bytes; each case below changes one field of it.
  Bytes good = mergedDocument(planes, 2, 2, false);
  CSurface s;
  ASSERT_FALSE(loader.load(s, open(good)));
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes badSig = good;
  badSig[0] = 'X';
  Bytes sixteen = good, grey = good, cmyk = good, twoChannels = good, compression = good;
  // Low byte of the depth, making it 16.
  sixteen[23] = 16;
  grey[25] = 1;
  cmyk[25] = 4;
  // Low byte of the channel count.
  twoChannels[13] = 2;
  // Low byte of the compression field.
  compression[26 + 4 + 8 + 4 + 1] = 2;
  // Drops three of the twelve raw pixel bytes.
  Bytes truncated(good.begin(), good.end() - 3);
  Bytes hugeSection = good;
  // Top byte of the layer and mask length, which then reaches far past the end of the file.
  hugeSection[26 + 4 + 8] = 0x7F;
  const Case cases[] = {{"signature", badSig},       {"16-bit", sixteen},
                        {"greyscale", grey},         {"CMYK", cmyk},
                        {"2 channels", twoChannels}, {"compression 2", compression},
                        {"truncated", truncated},    {"section past end", hugeSection},
                        {"empty", Bytes()}};
  for (const Case& c : cases) EXPECT_TRUE(loader.load(s, open(c.bytes))) << c.what;
  Bytes rleLie = mergedDocument(planes, 2, 2, true);
  // With PackBits, the row table begins straight after the compression field.
  rleLie[26 + 4 + 8 + 4 + 2 + 1] = 0xFF;  // first row claims 255 bytes
  EXPECT_TRUE(loader.load(s, open(rleLie)));
}

TEST_F(PsdTest, PackBitsRowsStayInside) {
  // Pixels are written every fourth byte, so a two-pixel row lands in dest[0] and dest[4].
  uint8_t dest[4 * 4] = {};
  const uint8_t repeat[] = {0xFF, 9};  // 257 - 255 = 2 copies
  EXPECT_FALSE(decodePackBitsRow(repeat, 2, 2, dest, 4));
  EXPECT_EQ(dest[0], 9);
  EXPECT_EQ(dest[4], 9);
  // dest[8] stays zero, so decoding stops after the row's two pixels.
  EXPECT_EQ(dest[8], 0);
  const uint8_t literal[] = {0x00, 5};
  // A one-byte literal is accepted and rewrites only dest[0]; dest[4] keeps the 9 from before.
  EXPECT_FALSE(decodePackBitsRow(literal, 2, 2, dest, 4));
  EXPECT_EQ(dest[0], 5);
  EXPECT_EQ(dest[4], 9);
  const uint8_t tooLong[] = {0x81, 1};  // 128 copies into a 4-pixel row
  // Refused rather than written past the row.
  EXPECT_TRUE(decodePackBitsRow(tooLong, 2, 2, dest, 4));
  const uint8_t cut[] = {0x03, 1, 2};  // literal of 4 with only 2 bytes left
  EXPECT_TRUE(decodePackBitsRow(cut, 3, 3, dest, 4));
  const uint8_t noValue[] = {0xFE};
  // A repeat header with no value byte after it is refused.
  EXPECT_TRUE(decodePackBitsRow(noValue, 1, 1, dest, 4));
  EXPECT_FALSE(decodePackBitsRow(noValue, 1, 0, dest, 4));  // count 0 leaves the row
}

TEST_F(PsdTest, LayerPicturesWithKeysOpacityNamesAndNegativeCount) {
  std::vector<LayerRecord> records(3);
  records[0].name = "abcde";  // 5 bytes: 2 padding bytes
  records[0].key = "over";
  records[0].planes = {Bytes(4, 255), Bytes(4, 10), Bytes(4, 20), Bytes(4, 30)};
  records[1].name = std::string("abc", 3);  // 3 bytes: no padding
  records[1].key = "scrn";
  records[1].opacity = 128;
  records[1].flags = 0x02;  // hidden
  records[1].top = 5;
  records[1].left = -3;
  records[1].bottom = 7;
  records[1].right = 0;
  records[1].ids = {0, 1, 2};
  records[1].rle = true;
  records[1].planes = {Bytes{1, 2, 3, 4, 5, 6}, Bytes(6, 50), Bytes(6, 60)};
  // The embedded zero ends the name, so only "n" is read.
  records[2].name = std::string("n\0tail", 6);
  records[2].key = "mul ";
  records[2].flags = 0x01;  // transparency protected: still visible
  records[2].right = 0;     // empty surface: only the compression fields follow
  records[2].extraBlock = false;
  // Both signs give the same three layers. The list is checked for exactly three entries each
  // time, so the second call replaces what the first left.
  for (int16_t count : {int16_t(3), int16_t(-3)}) {
    SCOPED_TRACE(count);
    ASSERT_FALSE(layers(layeredDocument(records, count)));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "abcde");
    EXPECT_EQ(list[1].name, "abc");
    EXPECT_EQ(list[2].name, "n");
    EXPECT_EQ(list[0].blendKey, "over");
    EXPECT_EQ(list[1].blendKey, "scrn");
    EXPECT_EQ(list[2].blendKey, "mul ");
    EXPECT_EQ(list[0].opacity, 255);
    EXPECT_EQ(list[1].opacity, 128);
    EXPECT_TRUE(list[0].visible);
    EXPECT_FALSE(list[1].visible);
    EXPECT_TRUE(list[2].visible);
    EXPECT_EQ(list[1].left, -3);
    EXPECT_EQ(list[1].top, 5);
    const auto& s0 = list[0].surface;
    EXPECT_EQ(s0->getFormat(), kSurfaceArgb32);
    // Ids -1, 0, 1 and 2 carry 255, 10, 20 and 30, so alpha comes from the -1 plane.
    EXPECT_EQ(s0->getPixel({1, 1}), 0xFF0A141Eu);
    const auto& s1 = list[1].surface;
    ASSERT_EQ(s1->getWidth(), 3);
    EXPECT_EQ(s1->getFormat(), kSurfaceRgb32);
    // Pixel (2,1) is byte 5 of each plane: red 6, green 50 (0x32) and blue 60 (0x3C).
    EXPECT_EQ(s1->getPixel({2, 1}), 0xFF06323Cu);  // three channels: opaque
    // A zero-width layer still gets a surface.
    ASSERT_TRUE(list[2].surface);
    EXPECT_EQ(list[2].surface->getWidth(), 0);
  }
}

TEST_F(PsdTest, LayerRefusalsEmptyTheList) {
  std::vector<LayerRecord> records(2);
  records[0].planes = {Bytes(4, 1), Bytes(4, 2), Bytes(4, 3), Bytes(4, 4)};
  records[1].planes = records[0].planes;
  // The baseline that each document below changes in one place.
  ASSERT_FALSE(layers(layeredDocument(records, 2)));
  std::vector<LayerRecord> masked = records;
  // A channel id of -2 refuses the whole document.
  masked[1].ids = {-1, 0, 1, -2};
  EXPECT_TRUE(layers(layeredDocument(masked, 2)));
  EXPECT_TRUE(list.empty());
  Bytes badCompression = layeredDocument(records, 2);
  // The second layer's last channel compression sits before its last 4 data bytes.
  badCompression[badCompression.size() - 2 - 4 - 1] = 3;
  EXPECT_TRUE(layers(badCompression));
  EXPECT_TRUE(list.empty());
  Bytes sixteen = layeredDocument(records, 2);
  // Same depth offset as in the merged documents, because the header is shared.
  sixteen[23] = 16;
  EXPECT_TRUE(layers(sixteen));
  Bytes cut = layeredDocument(records, 2);
  // Cuts off the final compression field and part of the last layer's channel data.
  cut.resize(cut.size() - 8);
  EXPECT_TRUE(layers(cut));
  EXPECT_TRUE(list.empty());
  std::vector<LayerRecord> huge = records;
  // One oversized layer refuses the whole document.
  huge[0].right = 0x40000000;  // far more pixels than the file could hold
  EXPECT_TRUE(layers(layeredDocument(huge, 2)));
  // A factory that cannot make surfaces fails the call.
  EXPECT_TRUE(loader.loadLayers(list, width, height, open(layeredDocument(records, 2)),
                                [] { return std::shared_ptr<ISurface>(); }));
  EXPECT_TRUE(list.empty());
}

// Layers whose rows are all empty cost two bytes a row, so a small file can declare many
// layers that each pass the per-layer limits: the limits hold for all layers together.
TEST_F(PsdTest, LayerSizesAreBoundedTogether) {
  // Three PackBits channels with no planes give every row a zero byte count. That costs two bytes
  // per row per channel and carries no pixel data.
  const auto emptyLayers = [](int count, int w, int h) {
    std::vector<LayerRecord> records(static_cast<size_t>(count));
    for (LayerRecord& r : records) {
      r.ids = {0, 1, 2};
      r.rle = true;
      r.right = w;
      r.bottom = h;
      r.extraBlock = false;
    }
    return records;
  };
  struct Case {
    const char* what;
    int count, w, h;
    bool refused;
  };
  // About 6 KB a layer of 1000 rows, so 256 pixels a file byte allow some 1.5 million
  // pixels for one layer and 4.6 million for three: each of 2.5 million fits alone, the
  // three together do not. The last case is a 1 MB file declaring 170 layers of a
  // gigabyte each.
  const Case cases[] = {{"one layer", 1, 1200, 1000, false},
                        {"three layers", 3, 2500, 1000, true},
                        {"170 wide layers", 170, 262144, 1024, true}};
  for (const Case& c : cases) {
    // The count travels as 16 bits, which 170 fits, and a refusal must leave the list empty.
    ASSERT_EQ(layers(layeredDocument(emptyLayers(c.count, c.w, c.h), int16_t(c.count))), c.refused)
        << c.what;
    EXPECT_EQ(list.size(), c.refused ? 0u : size_t(c.count)) << c.what;
  }
}

}  // namespace
}  // namespace velmora
