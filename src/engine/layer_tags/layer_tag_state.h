#pragma once
// What the layer, transition, animation and tween tags share: the layer tag history, the
// transition and the open tweenset block.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/layer_tags/layer_tag_history.h"
#include "engine/tween_tags/tween_commands.h"
#include "script/script_block.h"
#include "stage/transition.h"

namespace velmora {

class CVelmora;
class CVelmoraLayer;
class IDisplayObject;

struct TLayerTagState {
  CLayerTagHistory history;
  std::unique_ptr<CTransition> transition;
  // How the script's wait on the running transition may be shortened.
  TransitionWait transitionWait = TransitionWait::kInputEnds;
  CTweenSetBlock tweenSet;
};

// The tag's "id" target: "!" is the root, ~name a message layer (object only), anything
// else a node of the tree. Both null when absent.
struct TLayerTarget {
  std::shared_ptr<CVelmoraLayer> node;
  std::shared_ptr<IDisplayObject> object;  // the message layer for ~name
};
TLayerTarget findLayerTarget(CVelmora& engine, const std::string& id);

}  // namespace velmora
