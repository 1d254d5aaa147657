#pragma once
// lytween parameters into a float tween on a layer property, the lyprop recorded with
// the tween's final value, and the queue a tweenset block collects.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/tween/tween_queue.h"
#include "display/tween/typed_tween.h"
#include "engine/layer_tags/layer_tag_params.h"

namespace velmora {

class CScriptBlock;
class CTweenRegistry;
class IDisplayObject;

struct TLayerTweenSettings {
  std::string param;  // left, top, alpha, xscale, yscale, rotate
  double from = 0.0;  // in the tag's units (alpha 0..255, scales in percent)
  double to = 0.0;
  int32_t ease = 0;
  int32_t duration = 0;
  int32_t delay = 0;
  int32_t loops = 0;
  int32_t yoyos = 0;
  int32_t loopDelay = 0;
  // What happens at the end, exclusive in this order.
  bool sync = false;
  bool deleteLayer = false;
  std::string file, label, handler;
};

// Reads the tag's parameters; true (failure) when param is missing or not tweenable.
bool parseLayerTween(const TagParams& params, TLayerTweenSettings& settings);

// The setter of param on target, converting tag units (alpha / 255, scales / 100).
std::function<void(float)> layerTweenSetter(std::shared_ptr<IDisplayObject> target,
                                            const std::string& param);

// A tween with these settings on target (not started, not registered).
std::shared_ptr<TTween<float>> makeLayerTween(std::shared_ptr<IDisplayObject> target,
                                              const TLayerTweenSettings& settings);

// The value the property keeps once the tween ends: to, or from after an odd number of
// yoyo turns.
double layerTweenFinalValue(const TLayerTweenSettings& settings);

// The lyprop tag that sets the property to the final value, for the layer's history.
CScriptBlock finalValueLyprop(const std::string& id, const TLayerTweenSettings& settings);

// The queue a tweenset block fills: lytween inside it appends instead of registering.
class CTweenSetBlock final {
 public:
  // tweenset: opens a queue unless one is open.
  void open();
  bool isOpen() const { return queue_ != nullptr; }
  // lytween inside the block.
  void push(std::shared_ptr<ITween> tween, const std::string& layerId);
  // /tweenset: registers the queue as one tween and returns its id with the layer ids
  // used inside (each once, in first-use order); -1 when no block was open.
  int close(CTweenRegistry& registry, std::vector<std::string>& layerIds);

 private:
  std::shared_ptr<CTweenQueue> queue_;
  std::vector<std::string> layerIds_;
};

}  // namespace velmora
