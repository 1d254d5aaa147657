#pragma once
// An engine over in-memory game files with its log captured.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/dynamic_variables.h"
#include "engine/memory_files.h"
#include "engine/velmora.h"
#include "file/process_state.h"

namespace velmora::test {

class EngineTest : public ::testing::Test {
 protected:
  void TearDown() override { CDynamicVariables::destroyInstance(); }

  // Starts an engine on `files` with debug mode 1 at `level` (0: debug mode off).
  CVelmora& start(FileMap files, int level = 1, int charset = kCharsetUtf8,
                  const std::string& boot = "main.iet") {
    setProgramCharset(charset);
    CDynamicVariables& config = CDynamicVariables::instance();
    config.setString("ini.Boot", boot);
    config.setInt("ini.DebugMode", level > 0 ? 1 : 0);
    config.setInt("ini.DebugLevel", level);
    engine_ =
        std::make_unique<CVelmora>(std::make_shared<MemoryFileFactory>(std::move(files)), nullptr);
    engine_->engineLog().setSink([this](const std::string& line) { log_ += line; });
    bootFailed_ = engine_->init(false);
    return *engine_;
  }
  // Runs frames until the game ends or `frames` have run; answers the frames run.
  int runFrames(int frames = 100) {
    int ran = 0;
    while (ran < frames && engine_->state() != CVelmora::kExit) {
      engine_->update(now_);
      now_ += 17;
      ++ran;
    }
    return ran;
  }
  std::string var(const std::string& name) { return engine_->variables().getString(name); }
  bool hasVar(const std::string& name) { return engine_->variables().find(name) != nullptr; }

  std::unique_ptr<CVelmora> engine_;
  std::string log_;
  bool bootFailed_ = false;
  uint32_t now_ = 1000;
};

}  // namespace velmora::test
