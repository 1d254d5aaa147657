// One update of a game waiting at a click over 1,000 layers that each have a click and a
// rollover handler, with key handlers set: the input polled through the headless platform,
// the layer tree's pointer events and their dispatch, the mode keys and the wait. Drawing
// is not part of it, only the commit of the dirty flags that follows it. The goal is under
// 100 us an update.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/dynamic_variables.h"
#include "display/velmora_layer.h"
#include "engine/memory_files.h"
#include "engine/velmora.h"
#include "file/process_state.h"
#include "platform/headless/headless_input_state.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "stage/screen.h"

namespace velmora {
namespace {

constexpr int kColumns = 40;
constexpr int kSide = 8;

// Layers of 8 x 8 pixels in rows of 40 from the top left, grouped ten to a container.
// Clicks call a routine that counts them; rollovers let the event through.
std::string clickableScene(int layers) {
  std::string text;
  for (int i = 0; i < layers; ++i) {
    const std::string id = "g" + std::to_string(i % 10) + ".l" + std::to_string(i);
    text += "[lyc id=" + id + " width=8 height=8 color=ff0000]";
    text += "[lyprop id=" + id + " left=" + std::to_string(i % kColumns * kSide) +
            " top=" + std::to_string(i / kColumns * kSide) + "]";
    text += "[setonclick id=" + id + " label=*clicked call=1]";
    text += "[setonrollover id=" + id + " label=*clicked call=1 penetration=1]\n";
  }
  // Key handlers the wait asks about every update, none of them pressed.
  for (const int key : {32, 38, 40, 65, 66, 67, 68, 69}) {
    text += "[setonpush key=" + std::to_string(key) + " label=*clicked call=1]\n";
  }
  text += "[setonpush key=70 keyrepeat=1 label=*clicked call=1]\n";
  return text +
         "[flip]\n*wait\n[@]\n[jump label=wait]\n"
         "*clicked\n[var name=f.handled data=$f.handled+1]\n[return]\n";
}

// The headless platform's input devices, installed once as the process's platform so
// that the engine polls them.
platform::HeadlessInputDevices& headlessDevices() {
  static platform::HeadlessInputDevices* devices = [] {
    auto owned =
        std::make_unique<platform::HeadlessPlatform>(std::vector<platform::ScriptedEvent>{}, "");
    auto* found = static_cast<platform::HeadlessInputDevices*>(owned->inputDevices());
    platform::setCurrent(std::move(owned));
    return found;
  }();
  return *devices;
}

void send(platform::EventType type, int x, int y, int button = 0) {
  platform::Event event;
  event.type = type;
  event.x = x;
  event.y = y;
  event.button = button;
  headlessDevices().observe(event);
}

class CClickableGame {
 public:
  explicit CClickableGame(int layers) {
    headlessDevices().setClientSize({800, 600});
    send(platform::EventType::PointerMove, 100, 100);
    setProgramCharset(kCharsetUtf8);
    CDynamicVariables::instance().setString("ini.Boot", "main.iet");
    engine_ = std::make_unique<CVelmora>(std::make_shared<test::MemoryFileFactory>(
                                             test::FileMap{{"main.iet", clickableScene(layers)}}),
                                         nullptr);
    engine_->initScreen(nullptr);
    engine_->init(false);
    frame();
    frame();
  }
  CVelmora& engine() { return *engine_; }
  // One update, then what the screen's draw leaves behind: the dirty flags committed.
  void frame() {
    engine_->update(now_);
    engine_->screen().getRootLayer()->commitDirtyFlags();
    now_ += 17;
  }

 private:
  std::unique_ptr<CVelmora> engine_;
  uint32_t now_ = 1000;
};

void report(benchmark::State& state, CVelmora& engine) {
  state.counters["state"] = engine.state();
  state.counters["handled"] = engine.variables().getInt("f.handled");
}

// The pointer rests on a layer and nothing is pressed: the cost of every waiting update.
void BM_WaitingUpdate(benchmark::State& state) {
  CClickableGame game(static_cast<int>(state.range(0)));
  send(platform::EventType::PointerMove, 100, 100);
  for (auto _ : state) game.frame();
  report(state, game.engine());
}
BENCHMARK(BM_WaitingUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The pointer moves between two layers every update and the left button goes down and up
// on alternate updates: rollovers and clicks reach their handlers, which call a routine.
void BM_ClickingUpdate(benchmark::State& state) {
  CClickableGame game(static_cast<int>(state.range(0)));
  bool down = false;
  int x = 100;
  for (auto _ : state) {
    down = !down;
    x = x == 100 ? 140 : 100;
    send(platform::EventType::PointerMove, x, 100);
    send(down ? platform::EventType::ButtonDown : platform::EventType::ButtonUp, x, 100,
         platform::kButtonLeft);
    game.frame();
  }
  report(state, game.engine());
}
BENCHMARK(BM_ClickingUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
