/*
 * Turns the layers of a PSD file into display layers. The loader decodes each picture onto
 * surfaces made by the renderer. Each picture becomes a layer placed at its offset with its
 * opacity and blend mode, kept in loader order under its name.
 */
#include "stage/layered_image.h"

#include "display/display_renderer.h"
#include "display/layer.h"
#include "render/blend.h"

namespace velmora {

int32_t layerModeForBlendKey(const std::string& key) {
  // Only these two keys map to a mode ("mul " ends in a space); any other key draws normally.
  if (key == "scrn") return kBlendScreen;
  if (key == "mul ") return kBlendMultiply;
  return kBlendNormal;
}

std::shared_ptr<ILayer> layerFromPicture(const TPsdLayerPicture& picture,
                                         IDisplayRenderer& renderer) {
  std::shared_ptr<ILayer> layer = renderer.createLayer();
  if (!layer) return nullptr;
  layer->setSurface(picture.surface);
  layer->setX(float(picture.left));
  layer->setY(float(picture.top));
  const int32_t mode = layerModeForBlendKey(picture.blendKey);
  // Normal mode is left as the layer's own default.
  if (mode != kBlendNormal) layer->setLayerMode(mode);
  // Opacity runs 0–255, so 255 gives 1.0 and 128 about 0.502.
  layer->setAlpha(float(picture.opacity) / 255.0f);
  return layer;
}

// Returns true on failure; one layer that cannot be made clears the whole list, so no partial set
// is returned.
bool loadLayeredImage(CPsdLoader& loader, CFile& file, IDisplayRenderer& renderer,
                      LayeredImage& layers, int32_t& width, int32_t& height) {
  layers.clear();
  CPsdLoader::PictureList pictures;
  if (loader.loadLayers(pictures, width, height, file,
                        [&renderer]() { return renderer.createSurface(); })) {
    return true;
  }
  for (const TPsdLayerPicture& picture : pictures) {
    std::shared_ptr<ILayer> layer = layerFromPicture(picture, renderer);
    if (!layer) {
      layers.clear();
      return true;
    }
    layers.emplace_back(picture.name, std::move(layer));
  }
  return false;
}

}  // namespace velmora
