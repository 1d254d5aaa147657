#pragma once
// Name resolution off the frame: getaddrinfo runs on a worker thread and the frame asks
// whether it is done. A resolver dropped before its answer leaves the thread to finish
// alone; it writes only into state they share.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>

namespace velmora {

struct TSocketAddress {
  int family = 0;
  int type = 0;
  int protocol = 0;
  sockaddr_storage address{};
  socklen_t length = 0;
};

class CAddressResolver final {
 public:
  CAddressResolver() = default;
  CAddressResolver(const CAddressResolver&) = delete;
  CAddressResolver& operator=(const CAddressResolver&) = delete;

  // Starts resolving `host` and `port` for stream sockets (IPv4 and IPv6).
  void start(const std::string& host, uint16_t port);
  bool started() const { return state_ != nullptr; }
  // True once the answer is in; then `addresses` holds it (empty on failure, with the
  // getaddrinfo code in `error`).
  bool done(std::vector<TSocketAddress>& addresses, int& error);
  void reset() { state_.reset(); }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace velmora
