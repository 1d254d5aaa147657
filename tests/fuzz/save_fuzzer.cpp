// Save files from outside: every input is loaded into a running game. A refused file must
// leave the game exactly as it was; an accepted one is followed by a known-good load so
// that inputs do not build on each other.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "../engine/memory_files.h"
#include "config/dynamic_variables.h"
#include "display/velmora_layer.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/save_tags/save_data.h"
#include "engine/velmora.h"
#include "file/process_state.h"
#include "stage/screen.h"

namespace {

using namespace velmora;

// The engine state compared around a refused load. It covers the variables, caret file and index,
// engine state, call-stack depth, layer history length and number of front children of the root
// layer. Equality is member-wise through the defaulted operator.
struct TSnapshot {
  std::map<std::string, std::string> vars;
  std::string file;
  int32_t index = 0;
  int32_t state = 0;
  std::size_t stack = 0;
  std::size_t history = 0;
  std::size_t layers = 0;
  bool operator==(const TSnapshot&) const = default;
};

class CHarness {
 public:
  // Builds one engine for the whole run, with saves going to a per-process temporary folder. The
  // boot script sets a variable, makes and moves a layer, and saves base.dat from inside a call,
  // so the known-good save holds a non-empty stack, history and layer set. The three updates, 17
  // ms apart, give the script frames to run before any input is loaded.
  CHarness() {
    folder_ =
        std::filesystem::temp_directory_path() / ("velmora-save-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    setProgramCharset(kCharsetUtf8);
    CDynamicVariables& config = CDynamicVariables::instance();
    config.setString("SaveDataPath", folder_.string());
    config.setString("ini.Boot", "main.iet");
    test::FileMap files = {
        {"main.iet",
         "[var name=f.a data=1][lyc id=bg width=4 height=4 color=ff0000][lyprop id=bg left=3]\n"
         "[call label=sub]\n[stop]\n*sub\n[save file=base.dat]\n[stop]\n"}};
    engine_ = std::make_unique<CVelmora>(
        std::make_shared<test::MemoryFileFactory>(std::move(files)), nullptr);
    // Log messages are discarded so fuzz runs print nothing.
    engine_->engineLog().setSink([](const std::string&) {});
    engine_->initScreen(nullptr);
    engine_->init(false);
    for (uint32_t frame = 0; frame < 3; ++frame) engine_->update(1000 + frame * 17);
  }
  ~CHarness() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void run(const uint8_t* data, std::size_t size) {
    std::ofstream(folder_ / "fuzz.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const TSnapshot before = snapshot();
    // readFile returns true on refusal, and the snapshot must then equal the one taken before. An
    // accepted input is followed by loading base.dat, which must succeed, so the next input starts
    // from the script's own saved state.
    if (engine_->saveData().readFile(false, "fuzz.dat")) {
      if (!(snapshot() == before)) std::abort();
      return;
    }
    if (engine_->saveData().readFile(false, "base.dat")) std::abort();
  }

 private:
  TSnapshot snapshot() {
    TSnapshot s;
    s.vars = engine_->variables().listAll();
    s.file = engine_->caret().file;
    s.index = engine_->caret().index;
    s.state = engine_->state();
    s.stack = engine_->callStack().size();
    s.history = engine_->layerTagState().history.getHistory().size();
    s.layers = engine_->screen().getRootLayer()->getForeChildren().size();
    return s;
  }

  std::filesystem::path folder_;
  std::unique_ptr<CVelmora> engine_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Static, so the engine is built once per process and the folder is removed at exit.
  static CHarness harness;
  harness.run(data, size);
  return 0;
}
