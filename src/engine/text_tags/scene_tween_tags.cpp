// scetween, scein and sceout: the text animations of message layers and of the backlog.
#include <cstdlib>
#include <string>

#include "display/tween/easing.h"
#include "engine/tag_param.h"
#include "engine/text_tags/text_tag_support.h"
#include "engine/velmora.h"
#include "text/message_layers.h"
#include "text/text_tween.h"

namespace velmora {

namespace {

// Logged at level 1 for an unknown type, or when fromTag rejects the parameters.
constexpr const char* kBadParameters = "パラメータが不正です。";

// The list of a type: the first four belong to the current message layer, the backlog
// types to the backlog. Null for an unknown type.
TextTweenList* tweenList(CMessageLayers& layers, const std::string& type) {
  // The current layer's lists are looked up even for backlog types, which then use the backlog's
  // own lists.
  CMessageLayers::TTweenLists& lists = layers.tweenLists(layers.currentName());
  if (type == "in") return &lists.in;
  if (type == "out") return &lists.out;
  if (type == "show") return &lists.show;
  if (type == "hide") return &lists.hide;
  if (type == "backlog_down_in" || type == "backlog_down_out" || type == "backlog_up_in" ||
      type == "backlog_up_out")
    return &layers.backlogTweens(type);
  return nullptr;
}

// The result is passed to fromTag. The entering types are "in", "show" and the two backlog "_in"
// types.
bool enteringType(const std::string& type) {
  return type == "in" || type == "show" || type == "backlog_down_in" || type == "backlog_up_in";
}

void scetween(CVelmora& engine, const CScriptBlock& tag) {
  const std::string type = tagParam(tag, "type");
  TextTweenList* list = tweenList(engine.messageLayers(), type);
  if (list == nullptr) {
    engine.logTagMessage(1, tag, kBadParameters);
    return;
  }
  // mode=init empties the list of that type and adds no tween.
  if (tagParam(tag, "mode") == "init") {
    list->clear();
    return;
  }
  const auto time = tag.params.find("time");
  // time takes precedence over msec. With neither given, the empty text reads as a duration of 0.
  const std::string duration = time != tag.params.end() ? time->second : tagParam(tag, "msec");
  CTextTween tween;
  // A true result from fromTag takes the error branch, so the tween is not added. diff, delay and
  // duration are read with atof or atoi, so non-numbers become 0.
  if (CTextTween::fromTag(tagParam(tag, "param"), easeFromName(tagParam(tag, "ease")),
                          static_cast<float>(std::atof(tagParam(tag, "diff").c_str())),
                          std::atoi(tagParam(tag, "delay").c_str()), std::atoi(duration.c_str()),
                          textFlag(tag, "randomdelay", false), enteringType(type), tween)) {
    engine.logTagMessage(1, tag, kBadParameters);
    return;
  }
  // Each scetween appends to the list, so tweens pile up until mode=init clears them.
  list->push_back(tween);
}

}  // namespace

void registerSceneTweenTags(CVelmora& engine) {
  engine.registerTag("scetween",
                     [&engine](const CScriptBlock& tag, bool) { scetween(engine, tag); });
  engine.registerTag("scein", [&engine](const CScriptBlock& tag, bool replaying) {
    CMessageLayers& layers = engine.messageLayers();
    // scein plays the current layer's show list and sceout plays its hide list. Both are recorded
    // on the page like other text tags.
    layers.current().runTextTweens(layers.tweenLists(layers.currentName()).show, false);
    recordTextTag(engine, tag, replaying);
  });
  engine.registerTag("sceout", [&engine](const CScriptBlock& tag, bool replaying) {
    CMessageLayers& layers = engine.messageLayers();
    layers.current().runTextTweens(layers.tweenLists(layers.currentName()).hide, false);
    recordTextTag(engine, tag, replaying);
  });
}

}  // namespace velmora
