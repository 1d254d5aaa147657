#pragma once
// The debug server's connections: variables, the call stack and picture memory as text,
// the glyph cache saved on request, files under the server's root, and Lua code run for
// clients on this machine.

#include <memory>
#include <string>

#include "net/actor.h"
#include "net/http_actor.h"

namespace velmora {

class CVelmora;

class CDebugActor final : public CHttpActor {
 public:
  CDebugActor(CVelmora& engine, std::string root) : engine_(engine), root_(std::move(root)) {}

 protected:
  void handleGet(const THttpRequest& request) override;
  void handlePost(const THttpRequest& request) override;

 private:
  std::string variablesText() const;
  std::string traceText() const;
  std::string memoryText() const;
  void serveFile(const std::string& target);

  CVelmora& engine_;
  std::string root_;
};

class CDebugActorFactory final : public CActorFactory {
 public:
  CDebugActorFactory(CVelmora& engine, std::string root)
      : engine_(engine), root_(std::move(root)) {}
  std::unique_ptr<CActor> create() override {
    return std::make_unique<CDebugActor>(engine_, root_);
  }

 private:
  CVelmora& engine_;
  std::string root_;
};

// The engine path of a requested file below `root`, from the decoded path of the request
// (with its leading "/"); true when the path leaves the root (a ".." component, an absolute
// or drive path, a magic path, a zero byte).
bool debugServerPath(const std::string& root, const std::string& decoded, std::string& enginePath);

}  // namespace velmora
