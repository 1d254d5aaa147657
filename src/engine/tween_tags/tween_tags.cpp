// lytween, lytweendel, tweenset and /tweenset, and the per-frame advance of the tween
// registry.
#include "display/tween/tween_registry.h"
#include "display/velmora_layer.h"
#include "engine/engine_tags.h"
#include "engine/layer_tags/layer_tag_messages.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/layer_tags/layer_tree_edit.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "stage/screen.h"
#include "text/message_layers.h"

namespace velmora {

namespace {

// Lives as long as the engine's tag table; completions hold it weakly, because the
// registry is process-wide and may outlive the engine.
struct TSyncWait {
  CVelmora* engine = nullptr;
  TLayerTagState* state = nullptr;
  // The tween whose completion resumes the script; -1 none.
  int tweenId = -1;
};

void lytween(const std::shared_ptr<TSyncWait>& context, const CScriptBlock& tag, bool replaying) {
  CVelmora& engine = *context->engine;
  TLayerTagState& state = *context->state;
  TSyncWait& sync = *context;
  const std::weak_ptr<TSyncWait> weak = context;
  const std::string id = tagParam(tag, "id");
  TLayerTweenSettings settings;
  if (parseLayerTween(tag.params, settings)) {
    engine.logTagMessage(1, tag, kInvalidParameterMessage);
    return;
  }
  const TLayerTarget target = findLayerTarget(engine, id);
  std::shared_ptr<IDisplayObject> object =
      target.node ? std::static_pointer_cast<IDisplayObject>(target.node) : target.object;
  if (!object) {
    engine.logTagMessage(1, tag, kLayerNotFoundMessage);
    return;
  }
  std::shared_ptr<TTween<float>> tween = makeLayerTween(object, settings);
  if (!tween) return;
  if (!replaying && target.node) state.history.append(id, finalValueLyprop(id, settings));
  if (state.tweenSet.isOpen()) {
    // The queue runs after /tweenset, so a sync wait here could never end: not waited.
    state.tweenSet.push(tween, id);
    return;
  }
  if (std::function<void(float)> setter = layerTweenSetter(object, settings.param)) {
    setter(static_cast<float>(settings.from));
  }
  CTweenRegistry& registry = tweenRegistry();
  if (settings.sync) {
    const int next = registry.getNextId();
    tween->setCompletion([weak, next]() {
      const std::shared_ptr<TSyncWait> alive = weak.lock();
      if (!alive || alive->tweenId != next) return;
      alive->tweenId = -1;
      CVelmora& owner = *alive->engine;
      if (owner.state() == CVelmora::kConditionWait) owner.setState(CVelmora::kRunning);
    });
  } else if (settings.deleteLayer && target.node) {
    // Deleting inside the registry's update would stop tweens under it: next frame.
    tween->setCompletion([weak, id]() {
      const std::shared_ptr<TSyncWait> alive = weak.lock();
      if (!alive) return;
      alive->engine->defer([weak, id]() {
        const std::shared_ptr<TSyncWait> owner = weak.lock();
        if (!owner) return;
        if (const std::shared_ptr<CVelmoraLayer>& root = owner->engine->screen().getRootLayer()) {
          deleteLayer(*root, id, &owner->state->history, false);
        }
      });
    });
  } else if (!settings.file.empty() || !settings.label.empty() || !settings.handler.empty()) {
    // The end continues the scenario as an event handler would (held while a mode is on).
    tween->setCompletion([weak, record = engine.handlerRecord(tag)]() {
      if (const std::shared_ptr<TSyncWait> alive = weak.lock()) {
        alive->engine->dispatchEvent(0, true, record);
      }
    });
  }
  const int tweenId = registry.add(tween);
  if (target.node) {
    target.node->addTweenId(tweenId);
  } else {
    engine.messageLayers().addTweenId(id.substr(1), tweenId);
  }
  if (settings.sync) {
    sync.tweenId = tweenId;
    engine.setState(CVelmora::kConditionWait);
    engine.caret().waitUntil = 0;
  }
}

void lytweendel(CVelmora& engine, const CScriptBlock& tag) {
  const TLayerTarget target = findLayerTarget(engine, tagParam(tag, "id"));
  if (target.node) {
    target.node->finishTweens();
  } else if (target.object) {
    engine.messageLayers().finishTweens(tagParam(tag, "id").substr(1));
  } else {
    engine.logTagMessage(1, tag, kLayerNotFoundMessage);
  }
}

}  // namespace

void registerTweenTags(CVelmora& engine, const std::shared_ptr<TLayerTagState>& state) {
  TLayerTagState* s = state.get();
  auto sync = std::make_shared<TSyncWait>();
  sync->engine = &engine;
  sync->state = s;
  // Tweens move once per frame, before the scenario runs, so a wait ended by a tween's
  // completion continues in the same frame.
  engine.addUpdateStep([](uint32_t now) {
    tweenRegistry().update(now);
    return false;
  });
  engine.registerTag("lytween", [sync](const CScriptBlock& tag, bool replaying) {
    lytween(sync, tag, replaying);
  });
  engine.registerTag("lytweendel",
                     [&engine](const CScriptBlock& tag, bool) { lytweendel(engine, tag); });
  engine.registerTag("tweenset", [s](const CScriptBlock&, bool) { s->tweenSet.open(); });
  engine.registerTag("/tweenset", [&engine, s](const CScriptBlock&, bool) {
    std::vector<std::string> ids;
    const int queueId = s->tweenSet.close(tweenRegistry(), ids);
    if (queueId < 0) return;
    for (const std::string& id : ids) {
      const TLayerTarget target = findLayerTarget(engine, id);
      if (target.node) {
        target.node->addTweenId(queueId);
      } else if (target.object) {
        engine.messageLayers().addTweenId(id.substr(1), queueId);
      }
    }
  });
}

}  // namespace velmora
