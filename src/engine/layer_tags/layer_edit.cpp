/*
 * Does the pixel work of lyedit and lysave. editLayer and editAnimationLayer run checkEditable
 * first. editSurfaceCopy then parses the mode, loads the blend image when needed and copies the
 * surface with copySurface. It applies either editPixels or a normal blend to the copy, so a
 * layer's own surface changes only when the edited copy is swapped in. saveLayerImage writes a
 * layer's surface as PNG. The functions returning bool return true on failure, with the reason put
 * in message.
 */
#include "engine/layer_tags/layer_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/animation_layer.h"
#include "display/display_renderer.h"
#include "display/layer.h"
#include "display/surface.h"
#include "engine/layer_tags/layer_tag_messages.h"
#include "image/png_writer.h"
#include "render/blend.h"

namespace velmora {

namespace {

// Channel weights for the gray and sepia brightness, applied to R (byte 2), G (byte 1) and B (byte
// 0).
constexpr double kRed = 0.298912;
constexpr double kGreen = 0.586611;
constexpr double kBlue = 0.114478;

// A zero width or height fails before any lock; otherwise the surface is locked and must give a
// pointer for row 0.
bool readable(ISurface& surface) {
  if (surface.getWidth() <= 0 || surface.getHeight() <= 0) return false;
  surface.lock();
  return surface.getRow(0) != nullptr;
}

}  // namespace

// Follows the true-on-failure rule: false when name exactly matches one of the six names, and mode
// is left unchanged otherwise.
bool parseEditMode(const std::string& name, EditMode& mode) {
  static const std::pair<const char*, EditMode> kModes[] = {
      {"negative", EditMode::kNegative}, {"gray", EditMode::kGray},
      {"sepia", EditMode::kSepia},       {"add", EditMode::kAdd},
      {"multiply", EditMode::kMultiply}, {"blend", EditMode::kBlend}};
  for (const auto& [text, value] : kModes) {
    if (name == text) {
      mode = value;
      return false;
    }
  }
  return true;
}

void editPixels(ISurface& surface, EditMode mode, uint32_t argb) {
  if (surface.getBytesPerPixel() != 4) return;
  // The color is split low byte first, so for 0xAARRGGBB color[0] is blue and color[3] alpha,
  // matching each pixel's B, G, R, A order.
  const uint8_t color[4] = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16),
                            uint8_t(argb >> 24)};
  surface.lock();
  for (int32_t y = 0; y < surface.getHeight(); ++y) {
    uint8_t* p = surface.getRow(y);
    // A missing row stops the pass, leaving earlier rows edited and later ones untouched.
    if (!p) return;
    for (int32_t x = 0; x < surface.getWidth(); ++x, p += 4) {
      switch (mode) {
        case EditMode::kNegative:
          // Only the three color bytes are inverted; alpha is kept.
          for (int c = 0; c < 3; ++c) p[c] = uint8_t(255 - p[c]);
          break;
        case EditMode::kGray: {
          // A pure red pixel (R 255, G 0, B 0) gives 255 × 0.298912 = 76.2, which truncates to 76
          // in all three channels.
          const uint8_t v = uint8_t(std::trunc(p[2] * kRed + p[1] * kGreen + p[0] * kBlue));
          p[0] = p[1] = p[2] = v;
          break;
        }
        case EditMode::kSepia: {
          const double c = p[2] * kRed + p[1] * kGreen + p[0] * kBlue;
          // The brightness is scaled and shifted right by 8: at c = 255, R becomes 61200 >> 8 =
          // 239, G 51000 >> 8 = 199 and B 36975 >> 8 = 144.
          p[2] = uint8_t(int(std::trunc(c * 240)) >> 8);
          p[1] = uint8_t(int(std::trunc(c * 200)) >> 8);
          p[0] = uint8_t(int(std::trunc(c * 145)) >> 8);
          break;
        }
        case EditMode::kAdd:
          // Add also touches alpha and clamps each byte, so 200 + 100 gives 255.
          for (int c = 0; c < 4; ++c) p[c] = uint8_t(std::min(255, p[c] + color[c]));
          break;
        case EditMode::kMultiply:
          // Dividing by 256 rather than 255 makes 255 × 255 give 254; alpha is kept.
          for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * color[c]) >> 8);
          break;
        case EditMode::kBlend:
          // Blend returns at the first pixel, leaving the surface as it was.
          return;
      }
    }
  }
}

std::shared_ptr<ISurface> copySurface(ISurface& source, IDisplayRenderer& renderer) {
  if (!readable(source)) return nullptr;
  std::shared_ptr<ISurface> copy = renderer.createSurface();
  // A true result from create is treated as failure; the copy takes the source's size and format.
  if (!copy || copy->create(source.getWidth(), source.getHeight(), source.getFormat(), false)) {
    return nullptr;
  }
  copy->lock();
  // Only width × bytes per pixel is copied per row, for example 640 × 4 = 2560 bytes.
  const size_t rowBytes = size_t(source.getWidth()) * size_t(source.getBytesPerPixel());
  for (int32_t y = 0; y < source.getHeight(); ++y) {
    const uint8_t* from = source.getRow(y);
    uint8_t* to = copy->getRow(y);
    // A missing row on either side drops the partly filled copy.
    if (!from || !to) return nullptr;
    std::memcpy(to, from, rowBytes);
  }
  return copy;
}

bool checkEditable(const ILayer& layer, bool animation, std::string& message) {
  std::shared_ptr<ISurface> surface = layer.getSurface();
  if (!surface) {
    message = animation ? kAnimationNoSurfaceMessage : kNoSurfaceMessage;
    return true;
  }
  if (!readable(*surface)) {
    message = animation ? kAnimationPixelsLockedMessage : kPixelsLockedMessage;
    return true;
  }
  return false;
}

std::shared_ptr<ISurface> editSurfaceCopy(ISurface& surface, const TagParams& params,
                                          IDisplayRenderer& renderer, const TEditServices& services,
                                          std::string& message) {
  EditMode mode = EditMode::kNegative;
  const std::string* modeName = findParam(params, "mode");
  // A missing or unknown mode gives the invalid-parameter message, so the kNegative default is
  // never used.
  if (!modeName || parseEditMode(*modeName, mode)) {
    message = kInvalidParameterMessage;
    return nullptr;
  }
  std::shared_ptr<ISurface> image;
  // The blend image is loaded and checked before the copy is made, so those failures cost no copy;
  // a missing file parameter or loadImage service also yields the file-not-loaded message.
  if (mode == EditMode::kBlend) {
    const std::string* file = findParam(params, "file");
    image = file && services.loadImage ? services.loadImage(*file) : nullptr;
    if (!image) {
      message = kFileNotLoadedMessage;
      return nullptr;
    }
    if (!readable(*image)) {
      message = kEconomizedImageMessage;
      return nullptr;
    }
  }
  std::shared_ptr<ISurface> copy = copySurface(surface, renderer);
  if (!copy) {
    message = kPixelsLockedMessage;
    return nullptr;
  }
  if (mode == EditMode::kBlend) {
    const std::string* left = findParam(params, "left");
    const std::string* top = findParam(params, "top");
    BlendParams normal;
    normal.sourceHasAlpha = image->getFormat() == kSurfaceArgb32;
    // The image is drawn at left, top (each 0 when absent) and is treated as having alpha only
    // when its format is ARGB32.
    blendSurfaceAt(*copy, *image, left ? paramInt(*left) : 0, top ? paramInt(*top) : 0, normal);
  } else {
    const std::string* color = findParam(params, "color");
    // A missing color means 0: add then leaves pixels as they were, multiply turns the color bytes
    // to 0, and the other modes ignore it.
    editPixels(*copy, mode, color ? parseColor(*color).argb : 0);
  }
  copy->extendEdges();
  return copy;
}

bool editLayer(ILayer& layer, const TagParams& params, IDisplayRenderer& renderer,
               const TEditServices& services, std::string& message) {
  if (checkEditable(layer, false, message)) return true;
  std::shared_ptr<ISurface> copy =
      editSurfaceCopy(*layer.getSurface(), params, renderer, services, message);
  if (!copy) return true;
  layer.setSurface(copy);
  return false;
}

bool editAnimationLayer(CAnimationLayer& animation, const TagParams& params,
                        IDisplayRenderer& renderer, const TEditServices& services,
                        std::string& message) {
  // Every frame is checked before any copy is made, so one unreadable frame fails the tag without
  // wasted work.
  for (const auto& [time, frame] : animation.getFrames()) {
    if (frame && checkEditable(*frame, true, message)) return true;
  }
  std::vector<std::pair<ILayer*, std::shared_ptr<ISurface>>> edited;
  for (const auto& [time, frame] : animation.getFrames()) {
    if (!frame) continue;
    std::shared_ptr<ISurface> copy =
        editSurfaceCopy(*frame->getSurface(), params, renderer, services, message);
    // Copies made for earlier frames are dropped here; the message comes from editSurfaceCopy.
    if (!copy) return true;
    edited.emplace_back(frame.get(), std::move(copy));
  }
  // Replaced only once every frame succeeded, so a failure leaves the animation whole.
  for (auto& [frame, copy] : edited) frame->setSurface(std::move(copy));
  animation.addDirtyFlags(kDirtyShape);
  return false;
}

bool saveLayerImage(const ILayer* layer, const std::string& file, const std::string& saveFolder,
                    int charset, std::string& message) {
  if (!layer) {
    message = kLayerNotFoundMessage;
    return true;
  }
  std::shared_ptr<ISurface> surface = layer->getSurface();
  if (!surface) {
    message = kNoSurfaceMessage;
    return true;
  }
  // Cleared so that an encode or write failure returns an empty message; only a refused name sets
  // the invalid-parameter message.
  message.clear();
  bool badName = false;
  if (writePngToSaveFolder(*surface, saveFolder, file, charset, badName)) {
    if (badName) message = kInvalidParameterMessage;
    return true;
  }
  return false;
}

}  // namespace velmora
