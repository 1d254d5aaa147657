// Advancing the tween registry by one frame with 10,000 running tweens that write display
// properties. The goal is under 1 ms per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "display/display_object.h"
#include "display/tween/easing.h"
#include "display/tween/tween_registry.h"
#include "display/tween/typed_tween.h"

namespace velmora {
namespace {

void BM_RegistryFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CTweenRegistry registry;
  std::vector<std::shared_ptr<CDisplayObject>> objects;
  for (int i = 0; i < count; ++i) {
    auto object = std::make_shared<CDisplayObject>();
    objects.push_back(object);
    auto tween = std::make_shared<TTween<float>>([raw = object.get()](float v) { raw->setX(v); }, 0,
                                                 640, 1000 + i % 500, i % kEaseCount);
    tween->setLoops(-1);  // keeps all of them running for the whole measurement
    registry.add(tween);
  }
  uint32_t now = 1000;
  registry.update(now);
  for (auto _ : state) {
    now += 16;
    registry.update(now);
  }
  state.counters["tweens"] = static_cast<double>(registry.size());
}
BENCHMARK(BM_RegistryFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
