#pragma once
// The seton... and delon... tags: handlers for layer pointer events, keys, window buttons,
// mode changes and the screen direction.

#include <memory>

namespace velmora {

class CVelmora;
struct TLayerTagState;

// Layer handlers are recorded in the layer tag history kept in state.
void registerEventTags(CVelmora& engine, const std::shared_ptr<TLayerTagState>& state);

}  // namespace velmora
