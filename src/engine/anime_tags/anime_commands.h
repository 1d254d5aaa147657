#pragma once
// The anime tag's modes (init, add, end) over the layer tree; the tag handler forwards
// its parameter map here. animedel is deleteLayer.

#include <functional>
#include <memory>
#include <string>

#include "display/animation_layer.h"
#include "engine/layer_tags/layer_tag_params.h"

namespace velmora {

class CLayerTagHistory;
class CScriptBlock;
class CVelmoraLayer;
class IDisplayRenderer;
class ISurface;

inline constexpr const char* kAnimeModeMessage = "modeパラメータが不正です。";
inline constexpr const char* kAnimationNotFoundMessage =
    "指定されたアニメーションが見つかりません。";

struct TAnimeContext {
  std::shared_ptr<CVelmoraLayer> root;
  std::shared_ptr<IDisplayRenderer> renderer;
  // Images through the surface manager; null when the file does not load.
  std::function<std::shared_ptr<ISurface>(const std::string& file)> loadImage;
  AnimationClock clock;
  CLayerTagHistory* history = nullptr;
  bool replaying = false;
  bool debugSkip = false;
};

// A new animation layer at id (the old layer and its history removed).
bool animeInit(const TAnimeContext& context, const TagParams& params, std::string& message);
// A frame at time, with the tag's display properties.
bool animeAdd(const TAnimeContext& context, const TagParams& params, std::string& message);
// The end marker at time.
bool animeEnd(const TAnimeContext& context, const TagParams& params, std::string& message);
// Dispatches by mode and records the tag in the history; true with message on failure.
bool animeTag(const TAnimeContext& context, const CScriptBlock& tag, std::string& message);

// The animation layer on the back page of the node at id (forked from the fore page
// first), or null.
std::shared_ptr<CAnimationLayer> findAnimationLayer(CVelmoraLayer& root, const std::string& id);

}  // namespace velmora
