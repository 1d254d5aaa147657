#pragma once
// A TCP server polled from the frame: listens on a port, accepts connections without
// blocking and gives each an actor from the factory. By default only this machine can
// connect.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "net/actor.h"

namespace velmora {

class CServerSocket final {
 public:
  // More connections are closed as soon as they are accepted.
  static constexpr std::size_t kMaxConnections = 64;
  static constexpr int kBacklog = 128;
  // A closing connection is dropped after this long or this many unread bytes.
  static constexpr std::chrono::milliseconds kDrainTime{2000};
  static constexpr std::size_t kDrainBytes = 1 << 20;
  enum ErrorStep : int { kStepSocket = 1, kStepOption = 2, kStepBind = 3, kStepListen = 4 };

  // `anyAddress` listens on every address of the machine instead of loopback only.
  CServerSocket(std::shared_ptr<CActorFactory> factory, uint16_t port, bool anyAddress = false);
  ~CServerSocket();
  CServerSocket(const CServerSocket&) = delete;
  CServerSocket& operator=(const CServerSocket&) = delete;

  // Listens (retrying a failure on the next poll), accepts, reads and sends.
  void poll();
  bool listening() const { return !listeners_.empty(); }
  std::size_t connections() const { return actors_.size(); }
  uint16_t port() const { return port_; }
  int errorStep() const { return errorStep_; }
  int errorCode() const { return errorCode_; }

 private:
  bool listen();
  bool listenOn(int family, bool anyAddress);
  void accept(int listener);
  // False when the connection is to be closed.
  struct Connection {
    std::unique_ptr<CActor> actor;
    // Sending is over: what the peer still sends is read and dropped until it closes, so
    // that closing does not reset the connection before the answer is read.
    bool shut = false;
    std::chrono::steady_clock::time_point shutAt{};
    std::size_t drained = 0;
  };
  bool serve(int socket, Connection& connection, bool readable);
  bool drain(int socket, Connection& connection, bool readable);
  void closeAll();

  std::shared_ptr<CActorFactory> factory_;
  uint16_t port_;
  bool anyAddress_;
  std::vector<int> listeners_;
  std::map<int, Connection> actors_;
  int errorStep_ = 0;
  int errorCode_ = 0;
};

}  // namespace velmora
