#pragma once
// Registration of the video tag, the video wait state and the per-frame movie step.

#include <memory>

namespace velmora {

class CVelmora;
struct TLayerTagState;
struct TVideoTagState;

std::shared_ptr<TVideoTagState> registerVideoTags(CVelmora& engine,
                                                  const std::shared_ptr<TLayerTagState>& layers);

}  // namespace velmora
