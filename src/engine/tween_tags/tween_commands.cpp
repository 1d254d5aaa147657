/*
 * Turns lytween parameters into settings and builds a float tween whose setter writes one display
 * property. It also derives the value a finished tween leaves and wraps that value in a lyprop tag
 * for a layer's history. CTweenSetBlock collects tweens into one queue between open and close,
 * then registers the queue as a single tween and hands back the layer ids it touched.
 * parseLayerTween must run first, because makeLayerTween and finalValueLyprop read only the
 * settings it fills.
 */
#include "engine/tween_tags/tween_commands.h"

#include <algorithm>
#include <charconv>

#include "display/display_object.h"
#include "display/tween/easing.h"
#include "display/tween/tween_registry.h"
#include "script/script_block.h"

namespace velmora {

namespace {

// A missing key gives the fallback; a present key is parsed by paramInt whatever its text.
int32_t intParam(const TagParams& params, const char* key, int32_t fallback) {
  const std::string* v = findParam(params, key);
  return v ? paramInt(*v) : fallback;
}

// Only these six names have a setter in layerTweenSetter, so the two lists must stay in step.
bool isTweenable(const std::string& param) {
  static const char* const kParams[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};
  return std::any_of(std::begin(kParams), std::end(kParams),
                     [&](const char* p) { return param == p; });
}

std::string formatNumber(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

bool parseLayerTween(const TagParams& params, TLayerTweenSettings& settings) {
  const std::string* param = findParam(params, "param");
  // Returns before touching settings, so on failure the caller's settings are left as they were.
  if (!param || !isTweenable(*param)) return true;
  // Resetting first keeps the fields of an earlier parse out of this one.
  settings = TLayerTweenSettings();
  settings.param = *param;
  if (const std::string* v = findParam(params, "from")) settings.from = paramFloat(*v);
  if (const std::string* v = findParam(params, "to")) settings.to = paramFloat(*v);
  if (const std::string* v = findParam(params, "ease")) settings.ease = easeFromName(*v);
  // time wins over msec when both are present; with neither, the duration is 0.
  settings.duration =
      findParam(params, "time") ? intParam(params, "time", 0) : intParam(params, "msec", 0);
  settings.delay = intParam(params, "delay", 0);
  // loop, then repeat, sets loops; yoyo is read only when neither is present, so the tag never
  // sets both loops and yoyos.
  if (findParam(params, "loop")) {
    settings.loops = intParam(params, "loop", 0);
  } else if (findParam(params, "repeat")) {
    settings.loops = intParam(params, "repeat", 0);
  } else {
    settings.yoyos = intParam(params, "yoyo", 0);
  }
  settings.loopDelay = intParam(params, "loopdelay", 0);
  const std::string* sync = findParam(params, "sync");
  const std::string* remove = findParam(params, "delete");
  settings.sync = sync && paramBool(*sync);
  // sync excludes delete, and file, label and handler are kept only when neither is on; e.g.
  // sync=1 delete=1 label=*x gives sync alone.
  settings.deleteLayer = !settings.sync && remove && paramBool(*remove);
  if (!settings.sync && !settings.deleteLayer) {
    for (auto [key, out] : {std::pair{"file", &settings.file}, std::pair{"label", &settings.label},
                            std::pair{"handler", &settings.handler}}) {
      if (const std::string* v = findParam(params, key)) *out = *v;
    }
  }
  // false means the settings were read.
  return false;
}

std::function<void(float)> layerTweenSetter(std::shared_ptr<IDisplayObject> target,
                                            const std::string& param) {
  // A null target or an unknown param gives an empty function, which makeLayerTween passes on as
  // it is.
  if (!target) return nullptr;
  if (param == "left") return [target](float v) { target->setX(v); };
  if (param == "top") return [target](float v) { target->setY(v); };
  // Tag units are converted here: alpha 255 becomes 1.0, and in the scale setters 100 becomes 1.0.
  if (param == "alpha") return [target](float v) { target->setAlpha(v / 255.0f); };
  if (param == "xscale") return [target](float v) { target->setXScale(v / 100.0f); };
  if (param == "yscale") return [target](float v) { target->setYScale(v / 100.0f); };
  if (param == "rotate") return [target](float v) { target->setRotate(v); };
  return nullptr;
}

std::shared_ptr<TTween<float>> makeLayerTween(std::shared_ptr<IDisplayObject> target,
                                              const TLayerTweenSettings& settings) {
  auto tween =
      std::make_shared<TTween<float>>(layerTweenSetter(std::move(target), settings.param),
                                      settings.from, settings.to, settings.duration, settings.ease);
  tween->setDelay(settings.delay);
  tween->setLoops(settings.loops);
  tween->setYoyos(settings.yoyos);
  tween->setLoopDelay(settings.loopDelay);
  return tween;
}

double layerTweenFinalValue(const TLayerTweenSettings& settings) {
  // With no loops and an odd yoyo count the tween ends at from, e.g. yoyos 3; yoyos 2, zero yoyos
  // or any loops end at to.
  if (settings.loops == 0 && settings.yoyos > 0 && settings.yoyos % 2 == 1) return settings.from;
  return settings.to;
}

CScriptBlock finalValueLyprop(const std::string& id, const TLayerTweenSettings& settings) {
  // The lyprop's keys are id and the tween's param name, with the final value in tag units, e.g.
  // an alpha tween ending at 128 gives alpha=128.
  return CScriptBlock(
      "lyprop", {{"id", id}, {settings.param, formatNumber(layerTweenFinalValue(settings))}}, 0);
}

void CTweenSetBlock::open() {
  // A second tweenset keeps the queue already gathered.
  if (!queue_) queue_ = std::make_shared<CTweenQueue>();
}

void CTweenSetBlock::push(std::shared_ptr<ITween> tween, const std::string& layerId) {
  // Outside a block, or for a null tween, nothing is recorded, not even the layer id.
  if (!queue_ || !tween) return;
  queue_->push(std::move(tween));
  // The linear search keeps first-use order and records each id once.
  if (std::find(layerIds_.begin(), layerIds_.end(), layerId) == layerIds_.end()) {
    layerIds_.push_back(layerId);
  }
}

int CTweenSetBlock::close(CTweenRegistry& registry, std::vector<std::string>& layerIds) {
  layerIds.clear();
  // layerIds is cleared first, so the caller also gets an empty list on -1.
  if (!queue_) return -1;
  const int id = registry.add(std::move(queue_));
  // Makes isOpen false, so the next tweenset opens a fresh queue.
  queue_.reset();
  // The swap leaves layerIds_ holding the cleared vector, so the next block starts with no ids.
  layerIds.swap(layerIds_);
  return id;
}

}  // namespace velmora
