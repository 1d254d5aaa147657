// One update-and-draw pass over a layer tree in which nothing changed: the cost every
// frame pays before any pixel work. The goal is under 50 us for 1,000 layers.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "display/layer.h"
#include "display/velmora_layer.h"

namespace velmora {
namespace {

// Builds groups of bitmap layers under a root container: 1,000 nodes in all.
std::shared_ptr<CVelmoraLayer> makeTree(int groups, int perGroup) {
  auto root = CVelmoraLayer::createContainer(nullptr);
  for (int g = 0; g < groups; ++g) {
    for (int i = 0; i < perGroup; ++i) {
      auto layer = std::make_shared<CLayer>();
      layer->setX(static_cast<float>(i));
      layer->setAnchorX(5);
      layer->setRotate(static_cast<float>(i % 7));
      std::string path = "g";
      path += std::to_string(g);
      path += '.';
      path += std::to_string(i);
      root->setChild(path, CVelmoraLayer::createLayerHolder(nullptr, layer));
    }
  }
  root->flip();
  return root;
}

void BM_UnchangedTreeFrame(benchmark::State& state) {
  const int groups = 10;
  const int perGroup = static_cast<int>(state.range(0)) / groups - 1;
  auto root = makeTree(groups, perGroup);
  const CMatrix2D screen;
  root->update(screen, 1.0f);
  root->draw(screen, 1.0f);
  root->commitDirtyFlags();
  for (auto _ : state) {
    root->update(screen, 1.0f);
    root->draw(screen, 1.0f);
    root->commitDirtyFlags();
  }
  state.counters["nodes"] = groups * (perGroup + 1);
}
BENCHMARK(BM_UnchangedTreeFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
