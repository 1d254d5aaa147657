// One frame of input as the engine pays it: polling every key, the joystick and the
// pointer, then the role questions a waiting game asks. Part of the under-100 us budget of
// a frame's input, mode keys and event dispatch.

#include <benchmark/benchmark.h>

#include "input/velmora_input.h"
#include "input/velmora_key_config.h"
#include "platform/headless/headless_input_state.h"

namespace velmora {
namespace {

// The roles a click wait asks in one frame: mode keys, right click, hide, backlog, auto
// mode, skip, proceed.
constexpr int kWaitRoles[] = {10, 13, 1, 3, 5, 9, 12, 0};

void frame(CVelmoraInput& input, CVelmoraKeyConfig& config, uint32_t now) {
  input.update(now);
  for (int role : kWaitRoles) benchmark::DoNotOptimize(config.roleTriggered(role));
  benchmark::DoNotOptimize(config.roleHeld(14));
  benchmark::DoNotOptimize(input.getPointer());
}

void BM_InputFrameIdle(benchmark::State& state) {
  platform::HeadlessInputDevices devices;
  devices.setClientSize({800, 600});
  CVelmoraInput input(&devices);
  CVelmoraKeyConfig config(&input);
  uint32_t now = 1000;
  for (auto _ : state) frame(input, config, now += 17);
}
BENCHMARK(BM_InputFrameIdle);

// Keys held and injected, the wheel turning and joystick buttons down: every branch busy.
void BM_InputFrameBusy(benchmark::State& state) {
  platform::HeadlessInputDevices devices;
  devices.setClientSize({800, 600});
  platform::Event event;
  event.type = platform::EventType::PointerMove;
  event.x = 400;
  event.y = 300;
  devices.observe(event);
  event.type = platform::EventType::KeyDown;
  for (int key : {13, 17, 32, 65, 260, 305}) {
    event.key = key;
    devices.observe(event);
  }
  CVelmoraInput input(&devices);
  CVelmoraKeyConfig config(&input);
  uint32_t now = 1000;
  int frames = 0;
  for (auto _ : state) {
    // A tap takes three frames to play out.
    if (++frames % 3 == 0) input.tap(1);
    input.wheel(-1);
    frame(input, config, now += 17);
  }
}
BENCHMARK(BM_InputFrameBusy);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
