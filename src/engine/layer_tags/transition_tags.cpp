// flip, trans, takess and savess over the screen's transition, and the wait state 2 that
// lasts while a transition runs.
#include "config/dynamic_variables.h"
#include "display/tween/tween_registry.h"
#include "engine/engine_tags.h"
#include "engine/layer_tags/layer_tag_messages.h"
#include "engine/layer_tags/layer_tag_params.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "stage/screen.h"

namespace velmora {

namespace {

// Starts the transition named by type: "1" crossfades over time, "2" runs a rule transition, and
// anything else, including no type, switches at once with no wait.
void trans(CVelmora& engine, TLayerTagState& state, const CScriptBlock& tag) {
  CTransition& transition = *state.transition;
  const std::string type = tagParam(tag, "type");
  const int32_t time = paramInt(tagParam(tag, "time"));
  if (type == "1") {
    transition.transCrossfade(time);
  } else if (type == "2") {
    std::string message;
    // transRule answers true on failure and fills message, which is logged at level 1; no wait
    // begins then.
    if (transition.transRule(tagParam(tag, "rule"), time, paramInt(tagParam(tag, "vague")),
                             message)) {
      engine.logTagMessage(1, tag, message.c_str());
      return;
    }
  } else {
    transition.transImmediate();
    return;
  }
  // A started transition that is already over leaves the engine's state unchanged.
  if (!transition.isRunning()) return;
  state.transitionWait = transitionWaitFor(findParam(tag.params, "input"), engine.isSkipping());
  engine.setState(CVelmora::kTransition);
}

}  // namespace

void registerTransitionTags(CVelmora& engine, const std::shared_ptr<TLayerTagState>& state) {
  // The lambdas keep the raw pointer s, not the shared_ptr, so the caller's shared state must
  // outlive the registered tags and the state handler.
  state->transition = std::make_unique<CTransition>(engine.screen(), tweenRegistry());
  TLayerTagState* s = state.get();
  engine.registerTag("flip", [&engine, s](const CScriptBlock&, bool) {
    // The debug skip rebuilds the screen from the history at its end instead.
    if (!engine.debugSkipping()) s->transition->flip();
  });
  engine.registerTag("trans",
                     [&engine, s](const CScriptBlock& tag, bool) { trans(engine, *s, tag); });
  engine.registerTag("takess", [s](const CScriptBlock&, bool) { s->transition->takeScreenshot(); });
  engine.registerTag("savess", [&engine, s](const CScriptBlock& tag, bool) {
    CScreen& screen = engine.screen();
    const std::string* width = findParam(tag.params, "width");
    const std::string* height = findParam(tag.params, "height");
    std::string message;
    // Width and height default to the screen's size when absent; a failure with an empty message
    // logs kWriteFailedMessage instead.
    if (s->transition->saveScreenshot(
            width ? paramInt(*width) : screen.getScreenWidth(),
            height ? paramInt(*height) : screen.getScreenHeight(), tagParam(tag, "file"),
            CDynamicVariables::instance().getString("SaveDataPath"), engine.charset(), message)) {
      engine.logTagMessage(1, tag, message.empty() ? kWriteFailedMessage : message.c_str());
    }
  });
  // The wait ends when the transition's tween has flipped the pages; a click or a skip mode
  // ends an interruptible wait at once.
  engine.setStateHandler(CVelmora::kTransition, [&engine, s](bool& frameDone) {
    CTransition& transition = *s->transition;
    IReaderInput* input = engine.readerInput();
    // Only a kInputEnds wait can be cut short by role 0 or a skip mode; any other wait runs until
    // the tween ends.
    if (transition.isRunning() && s->transitionWait == TransitionWait::kInputEnds &&
        ((input != nullptr && input->roleTriggered(0)) || engine.isSkipping())) {
      transition.finish();
      // s.clickskip is set to 1 only on this early finish.
      engine.variables().setInt("s.clickskip", 1);
      engine.log(3, "%s", "transition skipped");
    }
    if (transition.isRunning()) {
      // Marking the frame done keeps the engine in kTransition until a later frame finds the
      // transition stopped.
      frameDone = true;
      return;
    }
    // restoreState leaves kTransition, which trans entered with setState.
    engine.restoreState();
  });
}

}  // namespace velmora
