#pragma once
// A TCP client polled from the frame: the name is resolved on a worker thread, the
// connection is made and written without blocking, and reads take what has arrived.
// Optionally TLS over it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "net/address_resolver.h"

namespace velmora {

class CTlsSession;

class CClientSocket {
 public:
  // Steps whose failure the error pair names.
  enum ErrorStep : int {
    kStepResolve = 1,
    kStepSocket = 2,
    kStepConnect = 3,
    kStepConnecting = 4,
    kStepHandshake = 5,
    kStepSend = 6,
    kStepReceive = 7,
    kStepDeadline = 8,
  };
  enum class Receive { Nothing, Data, Closed, Failed };
  // What one read takes at most.
  static constexpr std::size_t kReceiveSize = 4095;

  CClientSocket();
  virtual ~CClientSocket();
  CClientSocket(const CClientSocket&) = delete;
  CClientSocket& operator=(const CClientSocket&) = delete;

  // The peer; a change drops the connection.
  void setHost(const std::string& host, uint16_t port);
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }
  // TLS with certificate checks for the host.
  void setTls(bool on) { tls_ = on; }
  bool tls() const { return tls_; }
  // Milliseconds from the first step until the connection must be up; 0 waits for ever.
  void setConnectDeadline(uint32_t milliseconds) { connectDeadline_ = milliseconds; }
  // All sockets here are non-blocking; the flag is kept for callers that ask.
  void setNonBlocking(bool on) { nonBlocking_ = on; }
  bool nonBlocking() const { return nonBlocking_; }

  // Appends bytes to send.
  void queue(std::string bytes);
  std::size_t pendingBytes() const;
  // Resolves, connects and sends what the socket takes now. True on failure (see error).
  bool step();
  // Reads what has arrived (at most kReceiveSize bytes) into `out`.
  Receive receive(std::string& out);
  void disconnect();
  bool connected() const { return phase_ == Phase::Connected; }

  int errorStep() const { return errorStep_; }
  int errorCode() const { return errorCode_; }

 protected:
  bool fail(int step, int code);

 private:
  enum class Phase { None, Resolving, Connecting, Handshake, Connected };

  bool startConnect();
  bool deadlinePassed() const;

  std::string host_;
  uint16_t port_ = 0;
  bool tls_ = false;
  bool nonBlocking_ = true;
  uint32_t connectDeadline_ = 0;
  std::chrono::steady_clock::time_point started_{};
  int errorStep_ = 0;
  int errorCode_ = 0;
  CAddressResolver resolver_;
  std::vector<TSocketAddress> addresses_;
  int socket_ = -1;
  Phase phase_ = Phase::None;
  std::deque<std::string> outgoing_;
  std::size_t frontSent_ = 0;
  std::unique_ptr<CTlsSession> session_;
};

}  // namespace velmora
