#pragma once
// Registration of the tag families built into the engine; each lives in its own file.

#include <memory>

namespace velmora {

class CVelmora;
struct TLayerTagState;

// jump, call, return, exit, stop, tag, lua and the internal "\vgoto".
void registerControlTags(CVelmora& engine);
// if, elseif, loop, macroadd, macrodel.
void registerBlockTags(CVelmora& engine);
// caption, openbrowser, reset, exec and the tags that do nothing on this platform.
void registerSystemTags(CVelmora& engine);
void registerVarTag(CVelmora& engine);
void registerFileTag(CVelmora& engine);

// The layer, transition, animation and tween tags share one state (history, transition,
// tweenset block); makeLayerTagState builds it.
std::shared_ptr<TLayerTagState> makeLayerTagState();
// lyc, lydel, animedel, lyrename, lyprop, lyevent, lydrag, lyedit, lysave.
void registerLayerTags(CVelmora& engine, const std::shared_ptr<TLayerTagState>& state);
// flip, trans, takess, savess and the transition wait.
void registerTransitionTags(CVelmora& engine, const std::shared_ptr<TLayerTagState>& state);
// The var operation get_layer_info (after registerVarTag).
void registerLayerInfoOperation(CVelmora& engine);
void registerAnimeTags(CVelmora& engine, const std::shared_ptr<TLayerTagState>& state);
// lytween, lytweendel, tweenset, /tweenset and the tween registry's frame step.
void registerTweenTags(CVelmora& engine, const std::shared_ptr<TLayerTagState>& state);

}  // namespace velmora
