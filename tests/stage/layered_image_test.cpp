// Layers from the pictures of a layered document: position, opacity and blend mode.
#include "stage/layered_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "display/layer.h"
#include "file/file.h"
#include "render/gdi_renderer.h"
#include "render/memory_surface.h"

namespace velmora {
namespace {

TEST(LayeredImageTest, PicturesBecomeLayersWithTheirModesOpacityAndPlace) {
  struct Case {
    const char* key;
    uint8_t opacity;
    int32_t left, top;
    int32_t mode;
  };
  // Blend keys map to modes as the cases show. 'norm' and 'over' give 0, 'scrn' gives 4, and 'mul
  // ' with its trailing space gives 2. Upper-case 'SCRN' and an empty key also give 0. Opacity
  // 0–255 becomes alpha / 255, so 128 gives about 0.502.
  const Case cases[] = {{"norm", 255, 0, 0, 0}, {"scrn", 128, -3, 5, 4}, {"mul ", 0, 7, -2, 2},
                        {"over", 64, 1, 1, 0},  {"SCRN", 255, 0, 0, 0},  {"", 255, 0, 0, 0}};
  CGdiRenderer renderer;
  for (const Case& c : cases) {
    TPsdLayerPicture picture;
    picture.blendKey = c.key;
    picture.opacity = c.opacity;
    picture.left = c.left;
    picture.top = c.top;
    picture.surface = std::make_shared<CSurface>();
    std::shared_ptr<ILayer> layer = layerFromPicture(picture, renderer);
    ASSERT_TRUE(layer) << c.key;
    EXPECT_EQ(layer->getLayerMode(), c.mode) << c.key;
    EXPECT_FLOAT_EQ(layer->getAlpha(), float(c.opacity) / 255.0f) << c.key;
    EXPECT_FLOAT_EQ(layer->getX(), float(c.left)) << c.key;
    EXPECT_FLOAT_EQ(layer->getY(), float(c.top)) << c.key;
    // The layer shares the picture's surface object and starts visible.
    EXPECT_EQ(layer->getSurface(), picture.surface) << c.key;
    EXPECT_TRUE(layer->getVisible()) << c.key;
  }
}

TEST(LayeredImageTest, ADocumentThatIsNotLayeredLeavesNoLayers) {
  namespace fs = std::filesystem;
  // The document is written to the system temp directory under a fixed name and removed at the
  // end.
  const fs::path path = fs::temp_directory_path() / "velmora_layered_image_test.psd";
  std::ofstream(path, std::ios::binary) << "8BPX not a document";
  CFile file;
  ASSERT_FALSE(file.open(path.string()));
  CPsdLoader loader;
  CGdiRenderer renderer;
  LayeredImage layers{{"stale", nullptr}};
  int32_t width = 0, height = 0;
  // A file that is not a layered document makes loadLayeredImage return true. The stale entry put
  // in beforehand must be gone, so the output is emptied even when loading fails.
  EXPECT_TRUE(loadLayeredImage(loader, file, renderer, layers, width, height));
  EXPECT_TRUE(layers.empty());
  fs::remove(path);
}

}  // namespace
}  // namespace velmora
