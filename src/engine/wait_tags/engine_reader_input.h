#pragma once
// The waits' questions answered by the engine's key configuration and input.

#include "engine/wait_tags/reader_input.h"

namespace velmora {

class CVelmora;

class CEngineReaderInput final : public IReaderInput {
 public:
  explicit CEngineReaderInput(CVelmora& engine) : engine_(engine) {}

  bool roleTriggered(int role) override;
  bool roleHeld(int role) override;
  bool isDecide(int key) override;
  bool isPush(int key) override;
  bool isDownEdge(int key) override;

 private:
  // The key configuration is replaced by init, so it is looked up at every question.
  CVelmora& engine_;
};

}  // namespace velmora
