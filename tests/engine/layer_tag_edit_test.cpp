// Layer tag parameters (colours, lists, display properties) and the lyedit arithmetic on
// a copy of the layer's image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "display/display_test_support.h"
#include "display/layer.h"
#include "display/velmora_layer.h"
#include "engine/layer_tags/layer_edit.h"
#include "engine/layer_tags/layer_props.h"
#include "engine/layer_tags/layer_tag_messages.h"
#include "engine/layer_tags/layer_tag_params.h"

namespace velmora {
namespace {

using test::CTestRenderer;
using test::makeSurface;

// Each colour case shows that parseColor accepts an optional 0x or 0X prefix. Six hex digits get
// alpha FF and count as opaque. Eight digits take their first byte as alpha, and every eight-digit
// case here is reported as not opaque.
TEST(LayerTagParamsTest, ColoursBoolsAndLists) {
  struct Case {
    const char* text;
    uint32_t argb;
    bool opaque;
  } cases[] = {{"ff0000", 0xFFFF0000u, true},    {"0x00ff00", 0xFF00FF00u, true},
               {"0X0000ff", 0xFF0000FFu, true},  {"80ff0000", 0x80FF0000u, false},
               {"00000000", 0x00000000u, false}, {"0x80ff0000", 0x80FF0000u, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(parseColor(c.text).argb, c.argb) << c.text;
    EXPECT_EQ(parseColor(c.text).opaque, c.opaque) << c.text;
  }
  // paramBool tests the text rather than its numeric value. Only "0" is false here, so "00" and
  // even the empty string read as true.
  EXPECT_FALSE(paramBool("0"));
  EXPECT_TRUE(paramBool("00"));
  EXPECT_TRUE(paramBool(""));
  // splitParamList splits on commas, and a backslash keeps the comma after it inside the item. The
  // trailing comma still yields a final empty item, which gives three items.
  EXPECT_EQ(splitParamList("1,2\\,3,"), (std::vector<std::string>{"1", "2,3", ""}));
  // A value beyond the 32-bit range is clamped to INT32_MAX instead of wrapping.
  EXPECT_EQ(paramInt("99999999999"), INT32_MAX);
}

TEST(LayerTagParamsTest, DisplayProperties) {
  CDisplayObject o;
  applyDisplayProperties(o, {{"left", "10"},
                             {"alpha", "128"},
                             {"xscale", "50"},
                             {"reversex", "1"},
                             {"clip", "1,2,3,4"},
                             {"layermode", "screen"},
                             {"colormultiply", "80ff0000"},
                             {"visible", "0"}});
  EXPECT_FLOAT_EQ(o.getX(), 10.0f);
  // Alpha is taken on the 0..255 scale: 128 / 255 = 0.50196.
  EXPECT_NEAR(o.getAlpha(), 0.50196f, 1e-5);
  // xscale is a percentage, so 50 becomes 0.5, while yscale was not given and keeps its default of
  // 1.
  EXPECT_FLOAT_EQ(o.getXScale(), 0.5f);
  EXPECT_FLOAT_EQ(o.getYScale(), 1.0f);
  EXPECT_TRUE(o.getReverseX());
  EXPECT_FLOAT_EQ(o.getClipRect().getRight(), 3.0f);
  EXPECT_FLOAT_EQ(o.getClipRect().getBottom(), 5.0f);
  // The test expects layer mode 4 for "screen", and the later check expects the same value to
  // survive an unknown mode.
  EXPECT_EQ(o.getLayerMode(), 4);
  // colormultiply is stored as the full ARGB word, so its alpha byte 80 is kept.
  EXPECT_EQ(o.getColorMultiply(), 0x80FF0000u);
  EXPECT_FALSE(o.getVisible());
  // Three clip fields and unknown modes are ignored.
  applyDisplayProperties(o, {{"clip", "0,0,100"}, {"layermode", "overlay"}});
  EXPECT_FLOAT_EQ(o.getClipRect().getRight(), 3.0f);
  EXPECT_EQ(o.getLayerMode(), 4);
}

// Builds a 1x1 surface of format 2 holding the pixel and runs editPixels on it. The mode starts as
// kBlend before parseEditMode fills it, and the colour is passed as parseColor's ARGB word. The
// one pixel is then read back.
uint32_t editOne(uint32_t pixel, const char* mode, const char* color) {
  auto surface = makeSurface(1, 1, 2, pixel);
  editPixels(
      *surface,
      [&] {
        EditMode m = EditMode::kBlend;
        parseEditMode(mode, m);
        return m;
      }(),
      parseColor(color).argb);
  return surface->getPixel({0, 0});
}

// Beyond the commented cases: negative inverts R, G and B and keeps alpha (0x10 becomes 0xEF). add
// sums all four channels and saturates, so A 10+20=30 and R F0+20 clamps to FF. multiply keeps the
// layer's alpha and computes each channel as (a*b)>>8, so 255*255>>8 = 0xFE and 128*128>>8 = 0x40.
TEST(LayerEditTest, PixelArithmetic) {
  struct Case {
    uint32_t in;
    const char* mode;
    const char* color;
    uint32_t out;
  } cases[] = {
      {0x80102030u, "negative", "", 0x80EFDFCFu},
      // v = trunc(200*0.298912 + 100*0.586611 + 50*0.114478) = trunc(124.1) = 124
      {0x40C86432u, "gray", "", 0x407C7C7Cu},
      // c = 124.167 -> R = 29800 >> 8 = 116, G = 24833 >> 8 = 97, B = 18004 >> 8 = 70
      {0xFFC86432u, "sepia", "", 0xFF746146u},
      {0x10F01020u, "add", "20203040", 0x30FF4060u},
      {0x12345678u, "add", "00000000", 0x12345678u},
      {0x80FFFFFFu, "multiply", "ffffff", 0x80FEFEFEu},
      {0xFF808080u, "multiply", "ff8000", 0xFF7F4000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editOne(c.in, c.mode, c.color), c.out) << c.mode << " " << std::hex << c.in;
  }
}

// editLayer returns true when it fails, with the reason in message, and false when the edit is
// applied.
TEST(LayerEditTest, EditsACopyAndReportsProblems) {
  CTestRenderer renderer;
  CLayer layer;
  std::string message;
  TEditServices services;
  EXPECT_TRUE(editLayer(layer, {{"mode", "negative"}}, renderer, services, message));
  EXPECT_EQ(message, kNoSurfaceMessage);

  auto original = makeSurface(2, 2, 1, 0xFF000000u);
  layer.setSurface(original);
  // On success the layer receives a new surface in the same format 1. Negating 0xFF000000 gives
  // 0xFFFFFFFF on the copy only.
  ASSERT_FALSE(editLayer(layer, {{"mode", "negative"}}, renderer, services, message));
  EXPECT_NE(layer.getSurface(), original);
  EXPECT_EQ(original->getPixel({1, 1}), 0xFF000000u);  // the shared source is untouched
  EXPECT_EQ(layer.getSurface()->getPixel({1, 1}), 0xFFFFFFFFu);
  EXPECT_EQ(layer.getSurface()->getFormat(), 1);

  // With default services the named file is not loaded, so the blend fails with
  // kFileNotLoadedMessage.
  EXPECT_TRUE(editLayer(layer, {{"mode", "blend"}, {"file", "x"}}, renderer, services, message));
  EXPECT_EQ(message, kFileNotLoadedMessage);
  // An opaque pixel of the image replaces the layer's pixel where it lands; positions far
  // outside the layer change nothing.
  auto overlay = makeSurface(1, 1, 2, 0xFF00FF00u);
  // From here on every file name loads the same 1x1 opaque green overlay.
  services.loadImage = [&](const std::string&) { return overlay; };
  ASSERT_FALSE(editLayer(layer, {{"mode", "blend"}, {"file", "x"}, {"left", "1"}}, renderer,
                         services, message));
  // left=1 places the overlay's single pixel at (1,0), and the rest keeps the white left by the
  // earlier negative.
  EXPECT_EQ(layer.getSurface()->getPixel({1, 0}), 0xFF00FF00u);
  EXPECT_EQ(layer.getSurface()->getPixel({0, 0}), 0xFFFFFFFFu);
  EXPECT_EQ(layer.getSurface()->getPixel({1, 1}), 0xFFFFFFFFu);
  // Both 32-bit extremes, and 2 (one past the right edge of the two-pixel layer), put the overlay
  // outside the layer. In each case (0,0) and (1,1) stay white.
  for (const char* left : {"2147483647", "-2147483648", "2"}) {
    ASSERT_FALSE(editLayer(layer, {{"mode", "blend"}, {"file", "x"}, {"left", left}}, renderer,
                           services, message));
    EXPECT_EQ(layer.getSurface()->getPixel({0, 0}), 0xFFFFFFFFu) << left;
    EXPECT_EQ(layer.getSurface()->getPixel({1, 1}), 0xFFFFFFFFu) << left;
  }
  // An unknown mode name is reported as a failure.
  EXPECT_TRUE(editLayer(layer, {{"mode", "swirl"}}, renderer, services, message));
}

TEST(LayerPropsTest, LypropOnANodeAndLycColourImages) {
  auto renderer = std::make_shared<CTestRenderer>();
  auto node = CVelmoraLayer::createLayerHolder(renderer, std::make_shared<CLayer>());
  applyLayerProperties(*node,
                       {{"left", "10"},
                        {"alpha", "128"},
                        {"dragarea", "0,0,99,49"},
                        {"draggable", "1"},
                        {"clickablethreshold", "64"}},
                       nullptr);
  EXPECT_FLOAT_EQ(node->getBackProps()->getX(), 10.0f);
  EXPECT_FLOAT_EQ(node->getX(), 0.0f);  // the fore page waits for the flip
  EXPECT_NEAR(node->getLayerAlpha(), 0.50196f, 1e-5);
  // dragarea gives inclusive edges, so 0 to 99 is 100 wide.
  EXPECT_FLOAT_EQ(node->getDragArea().getWidth(), 100.0f);
  EXPECT_TRUE(node->getDraggable());
  EXPECT_EQ(node->getClickableThreshold(), 64);

  // createColorSurface picks format 1 for an opaque colour and format 2 for one with alpha 80, as
  // the two checks below show.
  auto red = createColorSurface({{"width", "3"}, {"height", "2"}, {"color", "ff0000"}}, *renderer);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->getFormat(), 1);
  EXPECT_EQ(red->getPixel({2, 1}), 0xFFFF0000u);
  auto half =
      createColorSurface({{"width", "3"}, {"height", "2"}, {"color", "80ff0000"}}, *renderer);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->getFormat(), 2);
  EXPECT_EQ(half->getPixel({0, 0}), 0x80FF0000u);
  // A missing height, a negative width and a 100000 x 100000 size each give no surface.
  EXPECT_EQ(createColorSurface({{"width", "3"}, {"color", "ff0000"}}, *renderer), nullptr);
  EXPECT_EQ(createColorSurface({{"width", "-3"}, {"height", "2"}, {"color", "0"}}, *renderer),
            nullptr);
  EXPECT_EQ(
      createColorSurface({{"width", "100000"}, {"height", "100000"}, {"color", "0"}}, *renderer),
      nullptr);
}

TEST(LayerSaveTest, WritesIntoTheSaveFolderOnly) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "velmora_lysave_test";
  // The folder is emptied first so that files from an earlier run cannot satisfy the existence
  // checks.
  fs::remove_all(dir);
  fs::create_directories(dir);
  CLayer layer;
  std::string message;
  // saveLayerImage also returns true on failure: first with no layer, then with a layer that has
  // no surface.
  EXPECT_TRUE(saveLayerImage(nullptr, "shot", dir.string(), 1, message));
  EXPECT_EQ(message, kLayerNotFoundMessage);
  EXPECT_TRUE(saveLayerImage(&layer, "shot", dir.string(), 1, message));
  EXPECT_EQ(message, kNoSurfaceMessage);
  layer.setSurface(makeSurface(2, 2));
  // A name without an extension is written as PNG with ".png" added, as the eight-byte signature
  // read back below confirms.
  ASSERT_FALSE(saveLayerImage(&layer, "shot", dir.string(), 1, message));
  // A backslash acts as a folder separator: the sub folder is created and the .bmp name is kept.
  ASSERT_FALSE(saveLayerImage(&layer, "sub\\pic.bmp", dir.string(), 1, message));
  std::ifstream shot(dir / "shot.png", std::ios::binary);
  char signature[8] = {};
  shot.read(signature, 8);
  EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_TRUE(fs::exists(dir / "sub" / "pic.bmp"));
  // Parent steps, absolute paths, a drive letter, a leading backslash and the empty name are all
  // refused with kInvalidParameterMessage.
  for (const char* bad : {"..\\x", "a\\..\\..\\x", "/tmp/x", "C:\\x", "\\x", ""}) {
    EXPECT_TRUE(saveLayerImage(&layer, bad, dir.string(), 1, message)) << bad;
    EXPECT_EQ(message, kInvalidParameterMessage);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velmora
