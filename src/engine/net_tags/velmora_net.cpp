#include "engine/net_tags/velmora_net.h"

#include "config/dynamic_variables.h"
#include "engine/net_tags/debug_actor.h"
#include "engine/save_tags/save_data.h"
#include "engine/velmora.h"
#include "net/debug_channel.h"
#include "net/nat64.h"
#include "net/server_socket.h"

namespace velmora {

CVelmoraNet::CVelmoraNet(CVelmora& engine) : engine_(engine), http_(engine, needsNat64()) {}

CVelmoraNet::~CVelmoraNet() = default;

void CVelmoraNet::openChannel() {
  if (!channel_) channel_ = std::make_unique<CProcessCommunication>();
}

void CVelmoraNet::startServer(uint16_t port, const std::string& root) {
  // Only a game's own setting opens the server (and its file routes) to other machines.
  const bool anyAddress = CDynamicVariables::instance().getBool("ini.DebugServerAnyAddress");
  server_.reset();
  factory_ = std::make_shared<CDebugActorFactory>(engine_, root);
  server_ = std::make_unique<CServerSocket>(factory_, port, anyAddress);
}

void CVelmoraNet::update() {
  CEngineLog& log = engine_.engineLog();
  if (log.debugMode() == 2) {
    // Without a debugger the output is dropped, not kept for ever.
    std::string output = log.takePendingOutput();
    if (channel_ && !output.empty()) {
      output.push_back('\0');
      channel_->send(output);
    }
    if (channel_) channel_->poll();
  }
  if (server_) server_->poll();
  // The skip ended in the last update: the screen is built again from the state reached.
  if (engine_.debugSkipping()) {
    skipping_ = true;
  } else if (skipping_) {
    skipping_ = false;
    engine_.saveData().reloadInMemory();
  }
}

}  // namespace velmora
