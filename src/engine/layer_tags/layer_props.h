#pragma once
// lyprop on a layer node and the plain colour image lyc shows when no file loads.

#include <functional>
#include <memory>
#include <string>

#include "engine/layer_tags/layer_tag_params.h"

namespace velmora {

class CVelmoraLayer;
class IDisplayRenderer;
class ISurface;

// The display properties on the node's back page (forked first), then clickablethreshold,
// draggable, dragarea, intermediate_render and intermediate_render_mask (loadImage gives
// null for a file that does not load, which clears the mask), then the layer alpha.
void applyLayerProperties(
    CVelmoraLayer& node, const TagParams& params,
    const std::function<std::shared_ptr<ISurface>(const std::string&)>& loadImage);

// lyc's plain image: width x height filled with the colour (format 1 for the RRGGBB
// forms, 2 otherwise); null unless width, height and color are all given and valid.
std::shared_ptr<ISurface> createColorSurface(const TagParams& params, IDisplayRenderer& renderer);

}  // namespace velmora
