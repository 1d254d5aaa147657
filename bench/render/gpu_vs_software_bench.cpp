// Frame times of both renderers for the same frame: eight full-screen layers with alpha,
// blended over one another and presented in a 1280 x 720 window. The GPU frame ends with
// glFinish, so its time is the GPU's work and not only the commands queued. Needs a display:
// bench/render/gpu_vs_software.sh provides a virtual one (Mesa's llvmpipe then draws).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/layer.h"
#include "platform/platform.h"
#include "render/gdi_renderer.h"
#include "render/gl/gpu_renderer.h"

namespace velmora {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kLayers = 8;

struct Windows {
  std::unique_ptr<platform::IPlatform> platform;
  std::unique_ptr<platform::IWindow> gl;
  std::unique_ptr<platform::IWindow> plain;
  std::string gpuName;
};

Windows& windows() {
  static Windows w = [] {
    Windows made;
    made.platform = platform::createSdlPlatform();
    if (!made.platform) return made;
    platform::WindowDesc desc;
    desc.title = "velmora renderer bench";
    desc.clientWidth = kWidth;
    desc.clientHeight = kHeight;
    desc.openGl = true;
    made.gl = made.platform->createWindow(desc);
    desc.openGl = false;
    made.plain = made.platform->createWindow(desc);
    return made;
  }();
  return w;
}

// Layers with alpha (state.range(0) == 0) blend over one another; opaque ones (1) each
// replace what is under them.
std::vector<std::shared_ptr<ILayer>> fullScreenLayers(IGraphicsRenderer& renderer, bool opaque) {
  std::vector<std::shared_ptr<ILayer>> layers;
  for (int i = 0; i < kLayers; ++i) {
    std::shared_ptr<ISurface> surface = renderer.createSurface();
    surface->create(kWidth, kHeight, opaque ? kSurfaceRgb32 : kSurfaceArgb32, false);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(surface->getRow(y));
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t a = (x + y * 3 + i * 40) & 0xFF;
        row[x] = (a << 24) | ((x * 7 + i) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | (i * 31);
      }
    }
    std::shared_ptr<ILayer> layer = renderer.createLayer();
    layer->setSurface(surface);
    layers.push_back(layer);
  }
  return layers;
}

void drawFrames(benchmark::State& state, IGraphicsRenderer& renderer, CGpuRenderer* gpu) {
  const std::vector<std::shared_ptr<ILayer>> layers =
      fullScreenLayers(renderer, state.range(0) != 0);
  for (auto _ : state) {
    renderer.beginFrame();
    renderer.setRenderTarget(nullptr);
    renderer.clear();
    for (const auto& layer : layers) layer->draw(CMatrix2D(), 1.0f);
    renderer.endFrame();
    if (gpu) gpu->finish();
  }
  state.counters["layers"] = kLayers;
}

// Both renderers run the same frames: with alpha (0) and opaque (1), in real time.
void frameRuns(benchmark::internal::Benchmark* b) {
  b->ArgName("opaque")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

void BM_SoftwareFrame(benchmark::State& state) {
  auto renderer = std::make_shared<CGdiRenderer>();
  if (!windows().plain || renderer->initialize(windows().plain.get())) {
    state.SkipWithError("no window");
    return;
  }
  drawFrames(state, *renderer, nullptr);
}
BENCHMARK(BM_SoftwareFrame)->Apply(frameRuns);

void BM_GpuFrame(benchmark::State& state) {
  auto renderer = std::make_shared<CGpuRenderer>();
  if (!windows().gl || renderer->initialize(windows().gl.get())) {
    state.SkipWithError(("no GPU renderer: " + renderer->failure()).c_str());
    return;
  }
  state.SetLabel(renderer->rendererName() +
                 (renderer->bgraTextures() ? ", BGRA textures" : ", RGBA textures"));
  drawFrames(state, *renderer, renderer.get());
}
BENCHMARK(BM_GpuFrame)->Apply(frameRuns);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (!velmora::platform::hasDisplay()) {
    std::printf(
        "gpu_vs_software_bench: skipped, no display (bench/render/gpu_vs_software.sh "
        "runs it on a virtual one)\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
