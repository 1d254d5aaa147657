// PNG and JPEG decoding into surfaces, the loader registry and refusal of bad files.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "file/file.h"
#include "image/image_loaders.h"
#include "image/jpg.h"
#include "image/picture_budget.h"
#include "image/png.h"
#include "render/memory_surface.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A PNG written by libpng itself, rows given as packed bytes.
std::vector<uint8_t> makePng(int w, int h, int colour, int depth,
                             const std::vector<std::vector<uint8_t>>& rows,
                             const std::vector<png_color>& palette = {},
                             const std::vector<uint8_t>& trns = {}, bool interlace = false) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, w, h, depth, colour, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!trns.empty()) {
    png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
  }
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int p = 0; p < passes; ++p) {
    for (const auto& row : rows) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> makeJpeg(int w, int h, int components) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * components);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * components; ++x)
      row[x] = static_cast<uint8_t>(components == 3 ? (x % 3 == 0 ? 200 : 40) : 90);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  free(buffer);
  return out;
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("velmora_image_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    loaders = std::make_shared<CImageLoaders>(std::make_shared<CFileFactory>());
    loaders->addLoader(png);
    loaders->addLoader(jpg);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  }
  bool loadPng(const std::vector<uint8_t>& bytes, CSurface& out) {
    CFile file;
    if (file.open(write("t.png", bytes))) return true;
    return png->load(out, file);
  }
  fs::path dir;
  std::shared_ptr<CPng> png = std::make_shared<CPng>();
  std::shared_ptr<CJpg> jpg = std::make_shared<CJpg>();
  std::shared_ptr<CImageLoaders> loaders;
};

TEST_F(ImageTest, PngColourTypesAndDepthsBecomeTheStatedFormats) {
  CSurface s;
  ASSERT_FALSE(loadPng(makePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 200}}), s));
  EXPECT_EQ(s.getFormat(), 0);
  EXPECT_EQ(s.getPixel(TPoint<int>(1, 0)), 200u);

  ASSERT_FALSE(loadPng(makePng(4, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x1B}}), s));  // 0,1,2,3
  EXPECT_EQ(s.getPixel(TPoint<int>(1, 0)), 0x55u);
  EXPECT_EQ(s.getPixel(TPoint<int>(3, 0)), 0xFFu);

  ASSERT_FALSE(loadPng(makePng(1, 1, PNG_COLOR_TYPE_GRAY, 16, {{0xAB, 0xCD}}), s));
  EXPECT_EQ(s.getPixel(TPoint<int>(0, 0)), 0xABu);

  ASSERT_FALSE(loadPng(makePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}}), s));
  EXPECT_EQ(s.getFormat(), 1);
  EXPECT_EQ(s.getPixel(TPoint<int>(0, 0)), 0xFF010203u);

  ASSERT_FALSE(loadPng(makePng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {{1, 0, 2, 0, 3, 0, 4, 0}}), s));
  EXPECT_EQ(s.getFormat(), 2);
  EXPECT_EQ(s.getPixel(TPoint<int>(0, 0)), 0x04010203u);

  ASSERT_FALSE(loadPng(makePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{9, 77}}), s));
  EXPECT_EQ(s.getFormat(), 2);
  EXPECT_EQ(s.getPixel(TPoint<int>(0, 0)), 0x4D090909u);

  const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}};
  ASSERT_FALSE(loadPng(makePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, palette), s));
  EXPECT_EQ(s.getFormat(), 1);
  EXPECT_EQ(s.getPixel(TPoint<int>(1, 0)), 0xFF28323Cu);
  ASSERT_FALSE(loadPng(makePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, palette, {0}), s));
  EXPECT_EQ(s.getFormat(), 2);
  EXPECT_EQ(s.getPixel(TPoint<int>(0, 0)), 0x000A141Eu);
  EXPECT_EQ(s.getPixel(TPoint<int>(1, 0)) >> 24, 0xFFu);

  std::vector<std::vector<uint8_t>> rows(9, std::vector<uint8_t>(9 * 3, 0));
  rows[8][8 * 3] = 250;
  ASSERT_FALSE(loadPng(makePng(9, 9, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}, true), s));
  EXPECT_EQ(s.getPixel(TPoint<int>(8, 8)), 0xFFFA0000u);
}

TEST_F(ImageTest, PngSaveRoundTripsWithCommentsAndReadCommentsKeepsTheLast) {
  CSurface s;
  ASSERT_FALSE(s.create(2, 1, 2, false));
  reinterpret_cast<uint32_t*>(s.getRow(0))[0] = 0x80112233u;
  const std::string path = (dir / "out.png").string();
  ASSERT_FALSE(png->save(s, path, {{"b", "two"}, {"a", "one"}}));
  CFile file;
  ASSERT_FALSE(file.open(path));
  CSurface back;
  ASSERT_FALSE(png->load(back, file));
  EXPECT_EQ(back.getPixel(TPoint<int>(0, 0)), 0x80112233u);
  CPng::Comments comments;
  ASSERT_FALSE(png->readComments(file, comments));
  EXPECT_EQ(comments["a"], "one");
  EXPECT_EQ(comments["b"], "two");

  // Two tEXt chunks with one keyword: the second wins.
  std::vector<uint8_t> bytes;
  ASSERT_FALSE(png->encode(s, bytes, {{"k", "first"}}));
  std::vector<uint8_t> twice = bytes;
  const size_t at = twice.size() - 12;  // before IEND
  const uint8_t chunk[] = {0,   0,   0,   8,   't', 'E', 'X', 't', 'k', 0,
                           's', 'e', 'c', 'o', 'n', 'd', 0,   0,   0,   0};
  twice.insert(twice.begin() + static_cast<long>(at), chunk, chunk + sizeof(chunk));
  CFile f2;
  ASSERT_FALSE(f2.open(write("twice.png", twice)));
  comments.clear();
  ASSERT_FALSE(png->readComments(f2, comments));
  EXPECT_EQ(comments["k"], "second");
  // Truncated: a short read fails.
  CFile f3;
  ASSERT_FALSE(
      f3.open(write("short.png", std::vector<uint8_t>(twice.begin(), twice.begin() + 40))));
  EXPECT_TRUE(png->readComments(f3, comments));
}

TEST_F(ImageTest, JpegColourGreyAndColourWithAlpha) {
  CSurface s;
  const auto colour = makeJpeg(8, 8, 3);
  ASSERT_FALSE(jpg->decode(s, colour.data(), colour.size(), nullptr, 0));
  EXPECT_EQ(s.getFormat(), 1);
  const uint32_t px = s.getPixel(TPoint<int>(3, 3));
  EXPECT_EQ(px >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), 200, 3);
  EXPECT_NEAR(static_cast<int>(px & 0xFF), 40, 3);

  const auto grey = makeJpeg(8, 8, 1);
  ASSERT_FALSE(jpg->decode(s, grey.data(), grey.size(), nullptr, 0));
  EXPECT_EQ(s.getFormat(), 0);
  EXPECT_NEAR(static_cast<int>(s.getPixel(TPoint<int>(0, 0))), 90, 2);

  ASSERT_FALSE(jpg->decode(s, colour.data(), colour.size(), grey.data(), grey.size()));
  EXPECT_EQ(s.getFormat(), 2);
  EXPECT_NEAR(static_cast<int>(s.getPixel(TPoint<int>(5, 5)) >> 24), 90, 2);
  EXPECT_TRUE(jpg->decode(s, grey.data(), grey.size(), grey.data(), grey.size()));
  const auto other = makeJpeg(16, 8, 1);
  EXPECT_TRUE(jpg->decode(s, colour.data(), colour.size(), other.data(), other.size()));
}

TEST_F(ImageTest, RegistryPicksByExtensionSignatureAndTriedExtensions) {
  const auto pngBytes = makePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{5}});
  const auto jpgBytes = makeJpeg(2, 2, 3);
  CSurface s;
  // A PNG named .jpg: the JPEG loader refuses it, the signature pass accepts it.
  ASSERT_FALSE(loaders->loadFile(s, write("wrong.jpg", pngBytes)));
  EXPECT_EQ(s.getFormat(), 0);
  // No extension: x.png is tried before x.jpg.
  write("x.png", pngBytes);
  write("x.jpg", jpgBytes);
  ASSERT_FALSE(loaders->loadFile(s, (dir / "x").string()));
  EXPECT_EQ(s.getWidth(), 1);
  write("y.JPG", jpgBytes);
  ASSERT_FALSE(loaders->loadFile(s, (dir / "y").string()));
  EXPECT_EQ(s.getWidth(), 2);
  EXPECT_TRUE(loaders->loadFile(s, (dir / "missing").string()));
  // The same loader object is registered once.
  loaders->addLoader(png);
  EXPECT_EQ(loaders->getLoaders().size(), 2u);
}

TEST_F(ImageTest, BadFilesAreRefused) {
  const auto good = makePng(4, 4, PNG_COLOR_TYPE_RGB, 8,
                            std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(12, 9)));
  CSurface s;
  // Truncated at several points, corrupt data, wrong signature.
  for (size_t cut : {size_t{10}, size_t{20}, size_t{40}, good.size() - 13}) {
    EXPECT_TRUE(
        loadPng(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)), s))
        << cut;
  }
  auto corrupt = good;
  for (size_t i = 41; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5A;
  EXPECT_TRUE(loadPng(corrupt, s));
  auto wrong = good;
  wrong[1] = 'Q';
  EXPECT_TRUE(loadPng(wrong, s));
  // Huge dimensions in a valid header: refused before any pixel memory is taken.
  auto huge = makePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{0}});
  const uint8_t dims[8] = {0, 0, 0x80, 0, 0, 0, 0x80, 0};  // 32768 x 32768
  std::copy(dims, dims + 8, huge.begin() + 16);
  const uint32_t crc = static_cast<uint32_t>(crc32(0, huge.data() + 12, 17));
  huge[29] = crc >> 24;
  huge[30] = (crc >> 16) & 0xFF;
  huge[31] = (crc >> 8) & 0xFF;
  huge[32] = crc & 0xFF;
  EXPECT_TRUE(loadPng(huge, s));

  const auto jpeg = makeJpeg(16, 16, 3);
  for (size_t cut : {size_t{1}, size_t{2}, size_t{100}}) {
    EXPECT_TRUE(jpg->decode(s, jpeg.data(), cut, nullptr, 0)) << cut;
  }
  auto badJpeg = jpeg;
  badJpeg[0] = 0;
  EXPECT_TRUE(jpg->decode(s, badJpeg.data(), badJpeg.size(), nullptr, 0));
}

// Sets the frame size in the SOF0 segment of a JPEG written by libjpeg.
std::vector<uint8_t> withJpegSize(std::vector<uint8_t> jpeg, int w, int h) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = uint8_t(h >> 8);
      jpeg[i + 6] = uint8_t(h);
      jpeg[i + 7] = uint8_t(w >> 8);
      jpeg[i + 8] = uint8_t(w);
      break;
    }
  }
  return jpeg;
}

// Sets the size in the IHDR chunk of a PNG and mends its checksum.
std::vector<uint8_t> withPngSize(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = uint8_t(w >> (24 - 8 * i));
    png[20 + i] = uint8_t(h >> (24 - 8 * i));
  }
  const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
  return png;
}

// Counts the surfaces a loader asks for, to tell a refusal before allocating from one after.
class CountingSurface final : public CSurface {
 public:
  bool create(int32_t width, int32_t height, int32_t format, bool renderTarget) override {
    ++creates;
    return CSurface::create(width, height, format, renderTarget);
  }
  int creates = 0;
};

// Compressed data that ends before the pixels do is refused instead of padded, and a file
// far smaller than its pixels could ever be is refused before any pixel memory is taken.
TEST_F(ImageTest, DataEndingBeforeThePixelsIsRefused) {
  const auto jpeg = makeJpeg(64, 64, 3);
  CSurface s;
  ASSERT_FALSE(jpg->decode(s, jpeg.data(), jpeg.size(), nullptr, 0));
  for (size_t cut : {jpeg.size() / 2, jpeg.size() - 2}) {
    EXPECT_TRUE(jpg->decode(s, jpeg.data(), cut, nullptr, 0)) << cut;
    EXPECT_TRUE(jpg->decode(s, jpeg.data(), jpeg.size(), jpeg.data(), cut)) << cut;
  }
  // The bomb: a few hundred bytes declaring 16384 x 16384.
  const auto bomb = withJpegSize(makeJpeg(8, 8, 3), 16384, 16384);
  EXPECT_LT(bomb.size(), 1000u);
  EXPECT_TRUE(jpg->decode(s, bomb.data(), bomb.size(), nullptr, 0));

  const std::vector<std::vector<uint8_t>> rows(64, std::vector<uint8_t>(64, 7));
  const auto small = makePng(64, 64, PNG_COLOR_TYPE_GRAY, 8, rows);
  // 4 KB of pixels in a file of about a hundred bytes: fine, deflate packs 1032 to 1.
  CountingSurface fits;
  ASSERT_FALSE(loadPng(small, fits));
  // 16384 x 16384 grey needs 256 MB of rows, more than 1032 times the file.
  const auto huge = withPngSize(small, 16384, 16384);
  CountingSurface refused;
  EXPECT_TRUE(loadPng(huge, refused));
  EXPECT_TRUE(png->decode(refused, huge.data(), huge.size()));
  EXPECT_EQ(refused.creates, 0);
}

// Peak resident memory of this process in kB since the last reset, from the kernel's status
// file; -1 where the peak cannot be reset.
int64_t resetPeakKb() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return clear ? 0 : -1;
}

int64_t peakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

// A PNG chunk the pixels do not need takes no memory for what its length declares: a
// comment declaring 1.5 GB in a file of a hundred bytes is skipped, not given a buffer.
TEST_F(ImageTest, PngChunkDeclaringGigabytesTakesNoMemory) {
  auto bytes = makePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{0}});
  const uint8_t text[] = {0x60, 0, 0, 0, 't', 'E', 'X', 't', 'k', 0, 'v'};
  bytes.insert(bytes.begin() + 33, std::begin(text), std::end(text));  // after IHDR
  if (resetPeakKb() || peakKb() < 0) GTEST_SKIP() << "peak memory cannot be reset here";
  const int64_t before = peakKb();
  CSurface s;
  EXPECT_TRUE(png->decode(s, bytes.data(), bytes.size()));
  EXPECT_TRUE(loadPng(bytes, s));
  EXPECT_LT(peakKb() - before, 256 * 1024);
}

// The alpha of a colour-plus-alpha pair is held to the picture's size and budget before
// its buffer is taken: neither an alpha declaring 16384 x 16384 beside a small picture nor
// a pair of such bombs takes the quarter gigabyte of an alpha buffer.
TEST_F(ImageTest, JpegAlphaIsHeldToThePictureBeforeItsBufferIsTaken) {
  const auto small = makeJpeg(8, 8, 3);
  const auto smallAlpha = makeJpeg(8, 8, 1);
  const auto bomb = withJpegSize(makeJpeg(8, 8, 3), 16384, 16384);
  const auto alphaBomb = withJpegSize(makeJpeg(8, 8, 1), 16384, 16384);
  if (resetPeakKb() || peakKb() < 0) GTEST_SKIP() << "peak memory cannot be reset here";
  const int64_t before = peakKb();
  CBudgetedSurface budgeted(std::make_shared<CSurface>(), int64_t{16} << 20);
  EXPECT_TRUE(
      jpg->decode(budgeted, small.data(), small.size(), alphaBomb.data(), alphaBomb.size()));
  EXPECT_TRUE(jpg->decode(budgeted, bomb.data(), bomb.size(), alphaBomb.data(), alphaBomb.size()));
  EXPECT_EQ(budgeted.refusal(), PictureRefusal::kOverBudget);
  EXPECT_LT(peakKb() - before, 64 * 1024);
  // A pair of the same size still decodes.
  ASSERT_FALSE(
      jpg->decode(budgeted, small.data(), small.size(), smallAlpha.data(), smallAlpha.size()));
  EXPECT_EQ(budgeted.getFormat(), kSurfaceArgb32);
  EXPECT_EQ(budgeted.getWidth(), 8);
}

TEST(PictureBudgetTest, RefusesBeforeAllocatingAndTellsWhy) {
  struct Case {
    int32_t w, h, format;
    int64_t allowance;
    bool refused;
    PictureRefusal why;
  };
  const Case cases[] = {
      {4, 4, kSurfaceArgb32, 64, false, PictureRefusal::kNone},
      {4, 4, kSurfaceArgb32, 63, true, PictureRefusal::kOverBudget},
      {8, 8, kSurfaceGray8, 64, false, PictureRefusal::kNone},
      {16384, 16384, kSurfaceRgb32, int64_t{512} << 20, true, PictureRefusal::kOverBudget},
      // Within the allowance but more than a surface can hold: the allocation fails.
      {32768, 32768, kSurfaceRgb32, int64_t{8} << 30, true, PictureRefusal::kNoMemory},
  };
  for (const Case& c : cases) {
    auto inner = std::make_shared<CountingSurface>();
    CBudgetedSurface budgeted(inner, c.allowance);
    EXPECT_EQ(budgeted.create(c.w, c.h, c.format, false), c.refused) << c.w << "x" << c.h;
    EXPECT_EQ(budgeted.refusal(), c.why) << c.w << "x" << c.h;
    EXPECT_EQ(inner->creates, c.why == PictureRefusal::kOverBudget ? 0 : 1);
    EXPECT_EQ(budgeted.requested(), pictureBytes(c.w, c.h, c.format));
  }
  // A decoder writes through the wrapper into the wrapped surface.
  auto inner = std::make_shared<CSurface>();
  CBudgetedSurface budgeted(inner, 1 << 20);
  const auto jpeg = makeJpeg(16, 16, 1);
  CJpg decoder;
  ASSERT_FALSE(decoder.decode(budgeted, jpeg.data(), jpeg.size(), nullptr, 0));
  EXPECT_EQ(inner->getWidth(), 16);
  EXPECT_EQ(inner->getFormat(), kSurfaceGray8);
  CBudgetedSurface tight(std::make_shared<CSurface>(), 255);
  EXPECT_TRUE(decoder.decode(tight, jpeg.data(), jpeg.size(), nullptr, 0));
  EXPECT_EQ(tight.refusal(), PictureRefusal::kOverBudget);
}

}  // namespace
}  // namespace velmora
