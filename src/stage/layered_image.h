#pragma once
// Layered documents as layers: each picture the document loader returns becomes a bitmap
// layer of the renderer at the picture's position, with its opacity and blend mode.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/psd_loader.h"

namespace velmora {

class CFile;
class IDisplayRenderer;
class ILayer;

using LayeredImage = std::vector<std::pair<std::string, std::shared_ptr<ILayer>>>;

// The layer mode a document blend key selects: screen and multiply; every other key
// (overlay, ...) draws as normal.
int32_t layerModeForBlendKey(const std::string& key);

// A bitmap layer showing the picture's surface at (left, top) with alpha opacity / 255.
std::shared_ptr<ILayer> layerFromPicture(const TPsdLayerPicture& picture,
                                         IDisplayRenderer& renderer);

// Every layer of the open document as (name, layer) pairs, bottom-most first, and the
// canvas size; true on failure, which leaves layers empty.
bool loadLayeredImage(CPsdLoader& loader, CFile& file, IDisplayRenderer& renderer,
                      LayeredImage& layers, int32_t& width, int32_t& height);

}  // namespace velmora
