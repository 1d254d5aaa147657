// The layer tags: lyc, lydel, lyrename, lyprop, lyevent, lydrag, lyedit, lysave. Each
// forwards its parameters to the layer-tag building blocks and records the tag in the
// layer tag history unless it is replayed.
#include "config/dynamic_variables.h"
#include "display/animation_layer.h"
#include "display/layer.h"
#include "display/surface.h"
#include "display/velmora_layer.h"
#include "engine/engine_tags.h"
#include "engine/layer_tags/layer_edit.h"
#include "engine/layer_tags/layer_props.h"
#include "engine/layer_tags/layer_tag_messages.h"
#include "engine/layer_tags/layer_tag_params.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/layer_tags/layer_tree_edit.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "render/graphics_renderer.h"
#include "stage/screen.h"
#include "stage/surface_manager.h"
#include "text/message_layers.h"

namespace velmora {

namespace {

std::shared_ptr<ISurface> loadImage(CVelmora& engine, const std::string& file) {
  const std::shared_ptr<CSurfaceManager>& surfaces = engine.screen().getSurfaceManager();
  // An empty file name or a missing surface manager gives null without asking the manager; callers
  // treat null as a file that did not load.
  if (file.empty() || !surfaces) return nullptr;
  return surfaces->get(file);
}

// The bitmap layer shown by a node's back page.
std::shared_ptr<ILayer> backLayer(const CVelmoraLayer& node) { return node.getBackContent(); }

void lyc(CVelmora& engine, TLayerTagState& state, const CScriptBlock& tag, bool replaying) {
  CScreen& screen = engine.screen();
  const std::shared_ptr<IGraphicsRenderer>& renderer = screen.getRenderer();
  const std::shared_ptr<CVelmoraLayer>& root = screen.getRootLayer();
  const std::string id = tagParam(tag, "id");
  // Without a renderer or a root tree the tag does nothing and logs nothing.
  if (!renderer || !root) return;
  if (id.empty()) {
    engine.logTagMessage(1, tag, kLayerNotFoundMessage);
    return;
  }
  if (engine.debugSkipping()) {
    // Nothing is shown during a debug skip; the history rebuilds the layer at its end.
    deleteLayer(*root, id, &state.history, replaying);
    // An empty container is placed under id, so later tags that address it during the skip still
    // find a node.
    root->setChild(id, CVelmoraLayer::createContainer(renderer));
    if (!replaying) state.history.restart(id, tag);
    return;
  }
  std::shared_ptr<ISurface> surface = loadImage(engine, tagParam(tag, "file"));
  // A file that does not load falls back to a plain colour surface built from width, height and
  // color. The tag is reported only when both fail.
  if (!surface) surface = createColorSurface(tag.params, *renderer);
  if (!surface) {
    engine.logTagMessage(1, tag, kFileNotLoadedMessage);
    return;
  }
  std::shared_ptr<ISurface> mask;
  if (const std::string* maskFile = findParam(tag.params, "mask")) {
    mask = loadImage(engine, *maskFile);
    // A mask must be an 8-bit gray surface, and a mask of another format is reported like a
    // missing file.
    if (!mask || mask->getFormat() != kSurfaceGray8) {
      engine.logTagMessage(1, tag, kFileNotLoadedMessage);
      return;
    }
  }
  std::shared_ptr<ILayer> layer = renderer->createLayer();
  if (!layer) return;
  layer->setSurface(surface);
  if (mask) layer->setMask(mask);
  // The anchor is the surface centre: a 640 x 480 image gets 320, 240.
  layer->setAnchorX(static_cast<float>(surface->getWidth()) * 0.5f);
  layer->setAnchorY(static_cast<float>(surface->getHeight()) * 0.5f);
  // The old node and its subtree are deleted only after the new layer is ready, so an lyc that
  // fails above leaves the existing layer as it was.
  deleteLayer(*root, id, &state.history, replaying);
  root->setChild(id, CVelmoraLayer::createLayerHolder(renderer, layer));
  if (!replaying) state.history.restart(id, tag);
}

void lyprop(CVelmora& engine, TLayerTagState& state, const CScriptBlock& tag, bool replaying) {
  const TLayerTarget target = findLayerTarget(engine, tagParam(tag, "id"));
  // A message layer ("~name") receives only the display properties and is never recorded in the
  // history.
  if (target.object) {
    applyDisplayProperties(*target.object, tag.params);
    return;
  }
  if (!target.node) {
    engine.logTagMessage(1, tag, kLayerNotFoundMessage);
    return;
  }
  applyLayerProperties(*target.node, tag.params,
                       [&engine](const std::string& file) { return loadImage(engine, file); });
  // The raw id is recorded, so a change to the root is kept under "!".
  if (!replaying) state.history.append(tagParam(tag, "id"), tag);
}

int eventKind(const std::string& type) {
  static constexpr const char* kNames[] = {"click",  "rollover", "rollout",
                                           "dragin", "drag",     "dragout"};
  for (int i = 0; i < kLayerEventCount; ++i) {
    // The event kind is the index in kNames, which is the order of this list; any other type gives
    // -1.
    if (type == kNames[i]) return i;
  }
  return -1;
}

void lyevent(CVelmora& engine, TLayerTagState& state, const CScriptBlock& tag, bool replaying) {
  const std::string id = tagParam(tag, "id");
  const std::shared_ptr<CVelmoraLayer> root = engine.screen().getRootLayer();
  std::shared_ptr<CVelmoraLayer> node = root ? root->find(id) : nullptr;
  if (!node) {
    engine.logTagMessage(1, tag, kLayerNotFoundMessage);
    return;
  }
  const std::string type = tagParam(tag, "type");
  const std::string mode = tagParam(tag, "mode");
  const int kind = eventKind(type);
  if (kind < 0 || (mode != "init" && mode != "reset" && mode != "enable" && mode != "disable")) {
    engine.logTagMessage(1, tag, kInvalidParameterMessage);
    return;
  }
  if (mode == "init") {
    // The tag itself is the handler record: its file, label, call and handler say where
    // the event continues.
    const std::string* penetration = findParam(tag.params, "penetration");
    // through is true for every kind except click and rollover, which need a penetration value
    // other than "0".
    const bool through = kind == kEventClick || kind == kEventRollover
                             ? penetration != nullptr && *penetration != "0"
                             : true;
    node->setEventHandler(kind, engine.eventCallable(kind, through, engine.handlerRecord(tag)));
    // init binds the handler and enables it in one step, so no separate enable is needed.
    node->setEventEnabled(kind, true);
    if (!replaying) state.history.append(id, tag);
    return;
  }
  if (mode == "reset") {
    // reset removes the handler itself, while enable and disable only toggle the flag and keep the
    // handler bound by init.
    node->setEventHandler(kind, nullptr);
  } else {
    node->setEventEnabled(kind, mode == "enable");
  }
  if (!replaying) state.history.recordEventMode(id, type, mode, tag);
}

void lyedit(CVelmora& engine, TLayerTagState& state, const CScriptBlock& tag, bool replaying) {
  const std::string id = tagParam(tag, "id");
  const std::shared_ptr<CVelmoraLayer> root = engine.screen().getRootLayer();
  const std::shared_ptr<IGraphicsRenderer>& renderer = engine.screen().getRenderer();
  std::shared_ptr<CVelmoraLayer> node = root ? root->find(id) : nullptr;
  if (!node || !renderer) {
    engine.logTagMessage(1, tag, kLayerNotFoundMessage);
    return;
  }
  TEditServices services;
  services.loadImage = [&engine](const std::string& file) { return loadImage(engine, file); };
  std::string message;
  bool failed = false;
  if (auto animation = std::dynamic_pointer_cast<CAnimationLayer>(node->forkBack())) {
    failed = editAnimationLayer(*animation, tag.params, *renderer, services, message);
  } else if (std::shared_ptr<ILayer> layer = backLayer(*node)) {
    failed = editLayer(*layer, tag.params, *renderer, services, message);
  } else {
    failed = true;
    message = kNoSurfaceMessage;
  }
  if (failed) {
    // A failure with an empty message logs nothing. The tag is recorded only on success, so replay
    // never repeats an edit that failed.
    if (!message.empty()) engine.logTagMessage(1, tag, message.c_str());
    return;
  }
  if (!replaying) state.history.append(id, tag);
}

void lysave(CVelmora& engine, const CScriptBlock& tag) {
  const std::shared_ptr<CVelmoraLayer> root = engine.screen().getRootLayer();
  std::shared_ptr<CVelmoraLayer> node = root ? root->find(tagParam(tag, "id")) : nullptr;
  if (!node) {
    engine.logTagMessage(1, tag, kLayerNotFoundMessage);
    return;
  }
  std::shared_ptr<ILayer> layer = backLayer(*node);
  std::string message;
  // A non-zero result is failure, and an empty message falls back to the generic write-failed
  // text. lysave never touches the history.
  if (saveLayerImage(layer.get(), tagParam(tag, "file"),
                     CDynamicVariables::instance().getString("SaveDataPath"), engine.charset(),
                     message)) {
    engine.logTagMessage(1, tag, message.empty() ? kWriteFailedMessage : message.c_str());
  }
}

}  // namespace

std::shared_ptr<TLayerTagState> makeLayerTagState() { return std::make_shared<TLayerTagState>(); }

TLayerTarget findLayerTarget(CVelmora& engine, const std::string& id) {
  TLayerTarget target;
  CScreen& screen = engine.screen();
  // "!" is the root, "~" leads a message-layer name, and an empty id or a missing root leaves both
  // fields null.
  if (id == "!") {
    target.node = screen.getRootLayer();
  } else if (!id.empty() && id[0] == '~') {
    target.object = engine.messageLayers().find(id.substr(1));
  } else if (!id.empty() && screen.getRootLayer()) {
    target.node = screen.getRootLayer()->find(id);
  }
  return target;
}

void registerLayerTags(CVelmora& engine, const std::shared_ptr<TLayerTagState>& state) {
  // Only the lyc handler keeps the state alive through its shared_ptr copy. The other handlers
  // hold the raw pointer s, which stays valid while that handler or another owner keeps the state.
  TLayerTagState* s = state.get();
  // Pictures refused for their size (over the budget, or no memory) say so in the log.
  engine.screen().setImageLog(
      [&engine](const std::string& line) { engine.log(1, "%s", line.c_str()); });
  engine.registerTag("lyc", [&engine, state](const CScriptBlock& tag, bool replaying) {
    lyc(engine, *state, tag, replaying);
  });
  // lydel and animedel share one handler. Without a root tree it does nothing, and any not-found
  // case is left to deleteLayer.
  const auto lydel = [&engine, s](const CScriptBlock& tag, bool replaying) {
    if (const std::shared_ptr<CVelmoraLayer>& root = engine.screen().getRootLayer()) {
      deleteLayer(*root, tagParam(tag, "id"), &s->history, replaying);
    }
  };
  engine.registerTag("lydel", lydel);
  engine.registerTag("animedel", lydel);
  engine.registerTag("lyrename", [&engine, s](const CScriptBlock& tag, bool replaying) {
    const std::shared_ptr<CVelmoraLayer>& root = engine.screen().getRootLayer();
    const std::string to = tagParam(tag, "to");
    std::vector<std::string> moved;
    // A true result from renameLayer, an empty "to" or a missing root is reported as a layer that
    // was not found, and the message layers are left untouched.
    if (!root || to.empty() ||
        renameLayer(*root, tagParam(tag, "id"), to, &s->history, replaying, &moved)) {
      engine.logTagMessage(1, tag, kLayerNotFoundMessage);
      return;
    }
    // Message layers attached to the renamed nodes follow the rename, guided by the list of paths
    // that renameLayer moved.
    engine.messageLayers().renameLayered(tagParam(tag, "id"), to, moved);
  });
  engine.registerTag("lyprop", [&engine, s](const CScriptBlock& tag, bool replaying) {
    lyprop(engine, *s, tag, replaying);
  });
  engine.registerTag("lyevent", [&engine, s](const CScriptBlock& tag, bool replaying) {
    lyevent(engine, *s, tag, replaying);
  });
  // lydrag ignores the replay flag and records nothing, so a drag is not rebuilt on load.
  engine.registerTag("lydrag", [&engine](const CScriptBlock& tag, bool) {
    const std::shared_ptr<CVelmoraLayer>& root = engine.screen().getRootLayer();
    std::shared_ptr<CVelmoraLayer> node = root ? root->find(tagParam(tag, "id")) : nullptr;
    if (!node) {
      engine.logTagMessage(1, tag, kLayerNotFoundMessage);
      return;
    }
    node->beginDrag();
  });
  engine.registerTag("lyedit", [&engine, s](const CScriptBlock& tag, bool replaying) {
    lyedit(engine, *s, tag, replaying);
  });
  engine.registerTag("lysave", [&engine](const CScriptBlock& tag, bool) { lysave(engine, tag); });
}

}  // namespace velmora
