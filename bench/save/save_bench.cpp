// Saving and loading a slot of a mid-game state: 200 game variables and 30 layers, each
// with a history of four tags. Saving is timed with and without the trip to the disk
// (the durable write syncs the file), loading includes rebuilding the layers by replay.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "config/dynamic_variables.h"
#include "engine/memory_files.h"
#include "engine/save_tags/save_data.h"
#include "engine/velmora.h"
#include "file/process_state.h"
#include "save/save_container.h"
#include "stream/serializer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// 200 string variables, then 30 layers, each built by four tags: create, place, edit and rescale.
// The closing stop halts the script there.
std::string midGameScenario() {
  std::string text;
  for (int i = 0; i < 200; ++i) {
    text +=
        "[var name=f.v" + std::to_string(i) + " data=\"value number " + std::to_string(i) + "\"]\n";
  }
  for (int i = 0; i < 30; ++i) {
    const std::string id = "layer" + std::to_string(i);
    // The colour is "ff" followed by a six-digit number; for example, layer 3 gets ff100003.
    text += "[lyc id=" + id + " width=64 height=64 color=ff" + std::to_string(100000 + i) + "]\n";
    text += "[lyprop id=" + id + " left=" + std::to_string(i * 10) + " top=5 alpha=200]\n";
    text += "[lyedit id=" + id + " mode=gray]\n";
    text += "[lyprop id=" + id + " xscale=50 yscale=50]\n";
  }
  return text + "[stop]\n";
}

class CMidGame {
 public:
  CMidGame() {
    // The process id keeps concurrent runs from sharing a save folder, and the destructor removes
    // the folder.
    folder_ = fs::temp_directory_path() / ("velmora_save_bench_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    setProgramCharset(kCharsetUtf8);
    CDynamicVariables& config = CDynamicVariables::instance();
    // The save path must be set before the engine is constructed below.
    config.setString("SaveDataPath", folder_.string());
    config.setString("ini.Boot", "main.iet");
    engine_ = std::make_unique<CVelmora>(
        std::make_shared<test::MemoryFileFactory>(test::FileMap{{"main.iet", midGameScenario()}}),
        nullptr);
    engine_->initScreen(nullptr);
    engine_->init(false);
    // Three updates, at 1000, 1017 and 1034, give the scenario time to run up to its stop.
    for (uint32_t frame = 0; frame < 3; ++frame) engine_->update(1000 + frame * 17);
  }
  ~CMidGame() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  CVelmora& engine() { return *engine_; }

 private:
  fs::path folder_;
  std::unique_ptr<CVelmora> engine_;
};

// One game is shared by all the benchmarks, so the load benchmark reads the slot.dat that the save
// path writes.
CMidGame& game() {
  static CMidGame instance;
  return instance;
}

void BM_SaveSlotToMemory(benchmark::State& state) {
  CSaveData& data = game().engine().saveData();
  for (auto _ : state) {
    CSerializer serializer;
    // A fresh serializer per iteration; the bytes are encoded into a container but never written
    // to disk.
    data.serializeState(serializer, true);
    std::vector<uint8_t> bytes;
    std::string error;
    encodeSaveContainer(SaveKind::kState, serializer.finish(), bytes, error);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_SaveSlotToMemory)->Unit(benchmark::kMillisecond);

void BM_SaveSlotToDisk(benchmark::State& state) {
  CSaveData& data = game().engine().saveData();
  // Every iteration overwrites the same slot.dat, and only the last write's failure is checked.
  for (auto _ : state) data.writeSaveData(true, false, "slot.dat");
  if (data.lastWriteFailed()) state.SkipWithError("the slot could not be written");
}
BENCHMARK(BM_SaveSlotToDisk)->Unit(benchmark::kMillisecond);

void BM_LoadSlotWithReplay(benchmark::State& state) {
  CSaveData& data = game().engine().saveData();
  // The slot is written once before timing so that every iteration loads and replays the same
  // file.
  data.writeSaveData(true, false, "slot.dat");
  for (auto _ : state) {
    if (data.readFile(false, "slot.dat")) state.SkipWithError("the slot did not load");
  }
}
BENCHMARK(BM_LoadSlotWithReplay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
