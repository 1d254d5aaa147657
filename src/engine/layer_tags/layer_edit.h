#pragma once
// lyedit: pixel operations applied to a copy of a layer's image, and lysave: a layer's
// image written as PNG into the save folder.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/layer_tags/layer_tag_params.h"

namespace velmora {

class IDisplayRenderer;
class ILayer;
class ISurface;

enum class EditMode { kNegative, kGray, kSepia, kAdd, kMultiply, kBlend };

// True (failure) for an unknown mode name.
bool parseEditMode(const std::string& name, EditMode& mode);

// One operation over every 32-bit pixel (B, G, R, A) of the surface; blend is not a
// per-pixel operation and does nothing here.
void editPixels(ISurface& surface, EditMode mode, uint32_t argb);

// A new surface from the renderer with the same size, format and pixels; null when the
// source has no readable pixels.
std::shared_ptr<ISurface> copySurface(ISurface& source, IDisplayRenderer& renderer);

// What lyedit needs from the engine: images through the surface manager. The blend mode
// draws the image with the renderer's normal blend, chosen by the two surfaces' formats.
struct TEditServices {
  std::function<std::shared_ptr<ISurface>(const std::string& file)> loadImage;
};

// Checks a layer's surface before editing; true with the message set when it cannot be
// edited (animation: the messages of animation layers).
bool checkEditable(const ILayer& layer, bool animation, std::string& message);

// Applies the tag's operation to a copy of surface and returns the copy (null with the
// message set on failure).
std::shared_ptr<ISurface> editSurfaceCopy(ISurface& surface, const TagParams& params,
                                          IDisplayRenderer& renderer, const TEditServices& services,
                                          std::string& message);

// lyedit on a bitmap layer: the edited copy replaces its surface. True with the message
// set on failure (the layer is then unchanged).
bool editLayer(ILayer& layer, const TagParams& params, IDisplayRenderer& renderer,
               const TEditServices& services, std::string& message);

class CAnimationLayer;

// lyedit on an animation layer: every frame is checked first, then each frame's image is
// replaced by an edited copy. True with the message set on failure (nothing changed).
bool editAnimationLayer(CAnimationLayer& animation, const TagParams& params,
                        IDisplayRenderer& renderer, const TEditServices& services,
                        std::string& message);

// lysave of a layer: its surface written as PNG to file inside saveFolder (".png" appended
// when the name has none). True with the message set on failure (empty when the encode or
// write failed); a name that would leave the save folder is refused with
// kInvalidParameterMessage.
bool saveLayerImage(const ILayer* layer, const std::string& file, const std::string& saveFolder,
                    int charset, std::string& message);

}  // namespace velmora
