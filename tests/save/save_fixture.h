#pragma once
// An engine whose save folder is a fresh temporary folder, with helpers that read and
// write the files there and take a snapshot of what a load must restore.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/dynamic_variables.h"
#include "display/velmora_layer.h"
#include "engine/engine_fixture.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/save_tags/save_data.h"
#include "stage/screen.h"
#include "support/temp_folder.h"

namespace velmora::test {

class SaveTest : public EngineTest {
 protected:
  void SetUp() override { CDynamicVariables::instance().setString("SaveDataPath", saves_.str()); }

  CVelmora& startGame(FileMap files) {
    CVelmora& engine = start(std::move(files));
    EXPECT_FALSE(engine.initScreen(nullptr));
    return engine;
  }
  CSaveData& saveData() { return engine_->saveData(); }

  std::string readSave(const std::string& name) const {
    std::ifstream in(saves_ / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void writeSave(const std::string& name, const std::string& bytes) const {
    saves_.write(name, bytes);
  }
  bool saveExists(const std::string& name) const { return std::filesystem::exists(saves_ / name); }
  std::shared_ptr<CVelmoraLayer> node(const std::string& id) {
    return engine_->screen().getRootLayer()->find(id);
  }

  // Everything a refused load must leave as it was, in one comparable value.
  struct TSnapshot {
    std::map<std::string, std::string> vars;
    std::string file;
    int32_t index = 0;
    int32_t state = 0;
    std::size_t stack = 0;
    std::size_t frames = 0;
    std::map<std::string, std::size_t> history;
    std::vector<std::string> layers;
    bool operator==(const TSnapshot&) const = default;
  };
  TSnapshot snapshot() {
    TSnapshot s;
    s.vars = engine_->variables().listAll();
    s.file = engine_->caret().file;
    s.index = engine_->caret().index;
    s.state = engine_->state();
    s.stack = engine_->callStack().size();
    s.frames = engine_->variables().frameCount();
    for (const auto& [path, tags] : engine_->layerTagState().history.getHistory()) {
      s.history[path] = tags.size();
    }
    for (const auto& [name, child] : engine_->screen().getRootLayer()->getForeChildren()) {
      s.layers.push_back(name);
    }
    return s;
  }

  TempFolder saves_;
};

}  // namespace velmora::test
