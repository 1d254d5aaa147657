/*
 * Registers the seton and delon tags for mode, layer pointer, key and window-button handlers,
 * together with their saved-game records. Every seton tag first passes placeRecord, which fills in
 * the current file and refuses a label its scenario lacks. Mode, key and button records go into
 * the engine's TEventHandlers. Layer records are wrapped by eventCallable and installed on the
 * layer found by id, and outside a replay the tag is appended to the shared layer history. delon
 * tags clear the matching slot without any place check.
 */
#include "engine/event_tags/event_tags.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "display/layer.h"
#include "display/velmora_layer.h"
#include "engine/event_tags/event_records.h"
#include "engine/layer_tags/layer_tag_messages.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "stage/screen.h"

namespace velmora {

namespace {

// The mode events by the name that follows "seton" and "delon".
struct TModeTag {
  const char* name;
  ModeEvent event;
};
// Each name makes a pair of tags; "hidein" registers setonhidein and delonhidein.
constexpr TModeTag kModeTags[] = {
    {"automodein", ModeEvent::AutoModeIn},
    {"automodeout", ModeEvent::AutoModeOut},
    {"commandskipin", ModeEvent::CommandSkipIn},
    {"commandskipout", ModeEvent::CommandSkipOut},
    {"controlskipin", ModeEvent::ControlSkipIn},
    {"controlskipout", ModeEvent::ControlSkipOut},
    {"hidein", ModeEvent::HideIn},
    {"hideout", ModeEvent::HideOut},
    {"backlogin", ModeEvent::BacklogIn},
    {"backlogout", ModeEvent::BacklogOut},
    {"dirchg", ModeEvent::DirectionChange},
};

// Layer pointer events by name; click and rollover may let the event through to layers
// below, the others always do.
struct TLayerTag {
  const char* name;
  int kind;
};
constexpr TLayerTag kLayerTags[] = {
    {"click", kEventClick},   {"rollover", kEventRollover}, {"rollout", kEventRollout},
    {"dragin", kEventDragIn}, {"drag", kEventDrag},         {"dragout", kEventDragOut},
};

constexpr const char* kPlaceNotFound = "指定された場所は見つかりません。";
// Key indexes: keys, buttons and pseudo keys, then the joystick.
constexpr int32_t kKeyCount = 320;

bool hasParam(const CScriptBlock& tag, const char* key) { return tag.params.count(key) != 0; }
// Any present value other than exactly "0" counts as set, including an empty one.
bool flagParam(const CScriptBlock& tag, const char* key) {
  return hasParam(tag, key) && tagParam(tag, key) != "0";
}
// atoi gives 0 for a missing or non-numeric value, so such a key or button means index 0.
int32_t intParam(const CScriptBlock& tag, const char* key) {
  return static_cast<int32_t>(std::atoi(tagParam(tag, key).c_str()));
}

// The record a tag registers, or nothing (reported) when its label does not exist: a handler
// that could never run is refused where it is written.
std::optional<CScriptBlock> placeRecord(CVelmora& engine, const CScriptBlock& tag) {
  // handlerRecord adds the current file when only a label is given, so the lookup below searches
  // that scenario.
  CScriptBlock record = engine.handlerRecord(tag);
  const std::string label = tagParam(record, "label");
  // A record without a label, such as one naming only a handler tag, is accepted unchecked.
  if (label.empty()) return record;
  std::string file = tagParam(record, "file");
  // find is consulted only when loadScenario answers false; an empty file or a true answer leaves
  // the scenario null and the label not found.
  const CScenario* scenario = !file.empty() && !engine.scenarios().loadScenario(file)
                                  ? engine.scenarios().find(file)
                                  : nullptr;
  // A label matches as written or, when it starts with '*', also without the star: "*start" is
  // found under "*start" or "start".
  const bool found = scenario != nullptr &&
                     (scenario->labels.count(label) != 0 ||
                      (label.front() == '*' && scenario->labels.count(label.substr(1)) != 0));
  if (!found) {
    engine.logTagMessage(1, tag, kPlaceNotFound);
    return std::nullopt;
  }
  return record;
}

void setLayerHandler(CVelmora& engine, TLayerTagState& state, int kind, const CScriptBlock& tag,
                     bool replaying) {
  const std::string id = tagParam(tag, "id");
  const std::shared_ptr<CVelmoraLayer>& root = engine.screen().getRootLayer();
  // An empty id or a missing root layer gives no layer and is reported like an unknown id.
  const std::shared_ptr<CVelmoraLayer> layer = root && !id.empty() ? root->find(id) : nullptr;
  if (!layer) {
    engine.logTagMessage(1, tag, kLayerNotFoundMessage);
    return;
  }
  std::optional<CScriptBlock> record = placeRecord(engine, tag);
  if (!record) return;
  // Click and rollover pass the event through only with penetration set; the other kinds always
  // pass it.
  const bool penetration =
      kind == kEventClick || kind == kEventRollover ? flagParam(tag, "penetration") : true;
  // The record moves into the closure, which calls dispatchEvent with it each time the layer fires
  // the event.
  layer->setEventHandler(kind, engine.eventCallable(kind, penetration, std::move(*record)));
  layer->setEventEnabled(kind, true);
  // Replayed tags are not appended to the history again.
  if (!replaying) state.history.append(id, tag);
}

void clearLayerHandler(CVelmora& engine, TLayerTagState& state, int kind, const CScriptBlock& tag,
                       bool replaying) {
  const std::string id = tagParam(tag, "id");
  const std::shared_ptr<CVelmoraLayer>& root = engine.screen().getRootLayer();
  const std::shared_ptr<CVelmoraLayer> layer = root && !id.empty() ? root->find(id) : nullptr;
  if (!layer) {
    engine.logTagMessage(1, tag, kLayerNotFoundMessage);
    return;
  }
  // The handler is removed, but the event-enabled flag set by seton stays as it was.
  layer->setEventHandler(kind, nullptr);
  if (!replaying) state.history.append(id, tag);
}

}  // namespace

void registerEventTags(CVelmora& engine, const std::shared_ptr<TLayerTagState>& state) {
  registerEventRecords(engine);
  // The lambdas keep a raw pointer, so the shared state must outlive the registered tags.
  TLayerTagState* s = state.get();
  for (const TModeTag& mode : kModeTags) {
    // The event is copied into each lambda, so every tag pair writes its own slot.
    const ModeEvent event = mode.event;
    engine.registerTag(std::string("seton") + mode.name,
                       [&engine, event](const CScriptBlock& tag, bool) {
                         if (std::optional<CScriptBlock> record = placeRecord(engine, tag)) {
                           engine.events().mode(event) = std::move(*record);
                         }
                       });
    engine.registerTag(std::string("delon") + mode.name,
                       [&engine, event](const CScriptBlock&, bool) {
                         // The slot is emptied whether or not a record was set.
                         engine.events().mode(event) = CScriptBlock();
                       });
  }
  for (const TLayerTag& layerTag : kLayerTags) {
    const int kind = layerTag.kind;
    engine.registerTag(std::string("seton") + layerTag.name,
                       [&engine, s, kind](const CScriptBlock& tag, bool replaying) {
                         setLayerHandler(engine, *s, kind, tag, replaying);
                       });
    engine.registerTag(std::string("delon") + layerTag.name,
                       [&engine, s, kind](const CScriptBlock& tag, bool replaying) {
                         clearLayerHandler(engine, *s, kind, tag, replaying);
                       });
  }
  engine.registerTag("setonpush", [&engine](const CScriptBlock& tag, bool) {
    const int32_t key = intParam(tag, "key");
    // Keys outside 0 to 319 are refused before the place check, so they log the parameter message
    // rather than the place message.
    if (key < 0 || key >= kKeyCount) {
      engine.logTagMessage(1, tag, kInvalidParameterMessage);
      return;
    }
    std::optional<CScriptBlock> record = placeRecord(engine, tag);
    if (!record) return;
    TEventHandlers& events = engine.events();
    // keyrepeat selects the map; a record already set for the same key in the other map stays, so
    // both can exist.
    TEventHandlers::KeyMap& map = flagParam(tag, "keyrepeat") ? events.repeat : events.push;
    map[key] = std::move(*record);
  });
  engine.registerTag("delonpush", [&engine](const CScriptBlock& tag, bool) {
    const int32_t key = intParam(tag, "key");
    // Both maps are cleared, whichever one setonpush wrote to.
    engine.events().push.erase(key);
    engine.events().repeat.erase(key);
  });
  engine.registerTag("setonwindowbutton", [&engine](const CScriptBlock& tag, bool) {
    std::optional<CScriptBlock> record = placeRecord(engine, tag);
    if (!record) return;
    TEventHandlers& events = engine.events();
    // The presence of button, not its value, selects the slot: an empty button still means button
    // 0 through atoi.
    if (hasParam(tag, "button")) {
      events.windowButtons[intParam(tag, "button")] = std::move(*record);
    } else {
      events.windowButtonDefault = std::move(*record);
    }
  });
  engine.registerTag("delonwindowbutton", [&engine](const CScriptBlock& tag, bool) {
    TEventHandlers& events = engine.events();
    // Without button only the default record is cleared; the numbered records stay.
    if (hasParam(tag, "button")) {
      events.windowButtons.erase(intParam(tag, "button"));
    } else {
      events.windowButtonDefault = CScriptBlock();
    }
  });
}

}  // namespace velmora
