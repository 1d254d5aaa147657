#pragma once
// The network and debugging side of one engine: the scenario's HTTP request, the channel
// to an external debugger, the debug server and the debug skip's end.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/net_tags/velmora_http.h"

namespace velmora {

class CDebugActorFactory;
class CProcessCommunication;
class CServerSocket;
class CVelmora;

class CVelmoraNet final {
 public:
  explicit CVelmoraNet(CVelmora& engine);
  ~CVelmoraNet();
  CVelmoraNet(const CVelmoraNet&) = delete;
  CVelmoraNet& operator=(const CVelmoraNet&) = delete;

  CVelmoraHttp& http() { return http_; }
  // Opens the debugger channel once (debug mode 2).
  void openChannel();
  bool hasChannel() const { return channel_ != nullptr; }
  // Starts the debug server on `port` with files from `root`, replacing any earlier one.
  // Loopback only unless the game's settings open it to every address.
  void startServer(uint16_t port, const std::string& root);
  CServerSocket* server() const { return server_.get(); }
  // A debug skip started: its end, even within this update, brings the reload.
  void noteDebugSkip() { skipping_ = true; }

  // Every update: the debug output to the channel, the channel and the server polled, and
  // the in-memory reload once a debug skip has ended.
  void update();

 private:
  CVelmora& engine_;
  CVelmoraHttp http_;
  std::unique_ptr<CProcessCommunication> channel_;
  std::shared_ptr<CDebugActorFactory> factory_;
  std::unique_ptr<CServerSocket> server_;
  bool skipping_ = false;
};

// httpget, httppost, unison, debug, debugprint, debugreload, the network state and the
// frame step above.
std::unique_ptr<CVelmoraNet> registerNetTags(CVelmora& engine);

}  // namespace velmora
