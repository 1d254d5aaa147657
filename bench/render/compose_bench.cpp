// Full-screen 1280 x 720 composition onto an opaque target, side by side with pixman on
// the same images at the same opacity, and against a memory floor (read two buffers, write
// one). Every benchmark starts from the same destination image, and repetitions report
// their minimum, the figure least disturbed by other work on the machine;
// compose_ratios.py turns a run into the ratios.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "config/dynamic_variables.h"
#include "display/velmora_layer.h"
#include "render/blend.h"
#include "render/gdi_renderer.h"
#include "stage/screen.h"

namespace {

constexpr int kW = 1280, kH = 720, kN = kW * kH;

struct Images {
  std::vector<uint32_t> src, dst;
  Images() : src(kN), dst(kN) {
    std::mt19937 rng(7);
    for (auto& p : src) p = rng();
    for (auto& p : dst) p = rng() | 0xFF000000u;
  }
};

Images& images() {
  static Images i;
  return i;
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Blends and pixman both get 50% opacity: a = 128 here, a solid 0x8080 mask there.
constexpr int32_t kPartialAlpha = 128;

void blendFrame(benchmark::State& state, int32_t mode, bool hasAlpha, int32_t alpha) {
  const auto level = static_cast<velmora::SimdLevel>(state.range(0));
  if (static_cast<int>(velmora::detectSimdLevel()) < static_cast<int>(level)) {
    state.SkipWithError("level not supported");
    return;
  }
  Images& im = images();
  std::vector<uint32_t> dst = im.dst;
  velmora::BlendParams p;
  p.mode = mode;
  p.sourceHasAlpha = hasAlpha;
  p.alpha = alpha;
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) {
      velmora::blendRowOpaqueAt(level, dst.data() + y * kW, im.src.data() + y * kW, kW, p);
    }
    benchmark::ClobberMemory();
  }
}

// Every benchmark keeps the minimum over its repetitions.
#define VELMORA_BENCH(fn) \
  BENCHMARK(fn)->ComputeStatistics("min", minimum)->Unit(benchmark::kMicrosecond)

void BM_NormalFull(benchmark::State& s) { blendFrame(s, 0, true, 255); }
void BM_NormalPartial(benchmark::State& s) { blendFrame(s, 0, true, kPartialAlpha); }
void BM_Add(benchmark::State& s) { blendFrame(s, 1, true, 255); }
void BM_Multiply(benchmark::State& s) { blendFrame(s, 2, true, 255); }
void BM_Screen(benchmark::State& s) { blendFrame(s, 4, true, 255); }
VELMORA_BENCH(BM_NormalFull)->Arg(0)->Arg(1)->Arg(2);
VELMORA_BENCH(BM_NormalPartial)->Arg(0)->Arg(1)->Arg(2);
VELMORA_BENCH(BM_Add)->Arg(0)->Arg(1)->Arg(2);
VELMORA_BENCH(BM_Multiply)->Arg(0)->Arg(1)->Arg(2);
VELMORA_BENCH(BM_Screen)->Arg(0)->Arg(1)->Arg(2);

// Reads two full-screen buffers and writes one: the floor every blend is measured against.
void BM_MemoryFloor(benchmark::State& state) {
  Images& im = images();
  std::vector<uint32_t> out(kN);
  for (auto _ : state) {
    for (int i = 0; i < kN; ++i) out[i] = im.src[i] | im.dst[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
VELMORA_BENCH(BM_MemoryFloor);

// The same pass writing back into the destination, as the blends do: no third buffer.
void BM_MemoryFloorInPlace(benchmark::State& state) {
  Images& im = images();
  std::vector<uint32_t> dst = im.dst;
  for (auto _ : state) {
    for (int i = 0; i < kN; ++i) dst[i] |= im.src[i];
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
VELMORA_BENCH(BM_MemoryFloorInPlace);

void pixmanOver(benchmark::State& state, bool withMask) {
  Images& im = images();
  std::vector<uint32_t> target = im.dst;
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, im.src.data(), kW * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, target.data(), kW * 4);
  const uint16_t level = kPartialAlpha * 0x101;  // 0x8080
  pixman_color_t half = {level, level, level, level};
  pixman_image_t* mask = withMask ? pixman_image_create_solid_fill(&half) : nullptr;
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
void BM_PixmanOver(benchmark::State& s) { pixmanOver(s, false); }
void BM_PixmanOverSolidMask(benchmark::State& s) { pixmanOver(s, true); }
VELMORA_BENCH(BM_PixmanOver);
VELMORA_BENCH(BM_PixmanOverSolidMask);

// Whole frames through the screen: 8 full-screen layers with alpha, and an unchanged frame
// under power saving.
struct Frame {
  velmora::CScreen screen;
  Frame() {
    auto& config = velmora::CDynamicVariables::instance();
    config.setInt("ini.Width", kW);
    config.setInt("ini.Height", kH);
    auto renderer = std::make_shared<velmora::CGdiRenderer>();
    renderer->initializeOffscreen(kW, kH);
    screen.initialize(renderer);
    for (int i = 0; i < 8; ++i) {
      auto surface = renderer->createSurface();
      surface->create(kW, kH, 2, false);
      std::memcpy(surface->getRow(0), images().src.data(), kN * 4);
      auto layer = renderer->createLayer();
      layer->setSurface(surface);
      screen.getRootLayer()->setChild("l" + std::to_string(i),
                                      velmora::CVelmoraLayer::createLayerHolder(renderer, layer));
    }
    screen.getRootLayer()->flip();
  }
};

void BM_FrameEightLayers(benchmark::State& state) {
  Frame frame;
  frame.screen.setPowerSaving(0);
  for (auto _ : state) frame.screen.drawFrame();
}
VELMORA_BENCH(BM_FrameEightLayers);

void BM_FrameUnchangedPowerSaving(benchmark::State& state) {
  Frame frame;
  frame.screen.setPowerSaving(1);
  frame.screen.drawFrame();
  frame.screen.drawFrame();
  for (auto _ : state) frame.screen.drawFrame();
}
VELMORA_BENCH(BM_FrameUnchangedPowerSaving);

}  // namespace

BENCHMARK_MAIN();
