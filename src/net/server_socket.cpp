/*
 * Runs a non-blocking TCP server without threads. poll listens lazily, then checks the listening
 * and connected sockets with a zero timeout. It accepts new connections into actors_, keyed by
 * descriptor and each given an actor from the factory, and lets serve pass received bytes to the
 * actor and send its outgoing queue. An actor that asks to close gets the rest of its output sent.
 * drain then shuts the write side and reads until the peer closes or a byte or time limit passes.
 */
#include "net/server_socket.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/client_socket.h"

namespace velmora {

namespace {
bool isLoopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    // Any 127.x.x.x address counts, not only 127.0.0.1.
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) && v6.sin6_addr.s6_addr[12] == 127;
  }
  return false;
}
}  // namespace

CServerSocket::CServerSocket(std::shared_ptr<CActorFactory> factory, uint16_t port, bool anyAddress)
    : factory_(std::move(factory)), port_(port), anyAddress_(anyAddress) {}

CServerSocket::~CServerSocket() { closeAll(); }

void CServerSocket::closeAll() {
  for (const int listener : listeners_) ::close(listener);
  listeners_.clear();
  for (const auto& entry : actors_) ::close(entry.first);
  actors_.clear();
}

bool CServerSocket::listenOn(int family, bool anyAddress) {
  const int listener = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    errorStep_ = kStepSocket;
    errorCode_ = errno;
    return true;
  }
  const int on = 1;
  const int off = 0;
  const linger noLinger{0, 0};
  // || stops at the first failing call, so the errno recorded below still belongs to it.
  bool failed = setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
                setsockopt(listener, SOL_SOCKET, SO_LINGER, &noLinger, sizeof(noLinger)) != 0 ||
                setsockopt(listener, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0;
  sockaddr_storage address{};
  socklen_t length = 0;
  if (family == AF_INET6) {
    // Every address also takes IPv4 clients; loopback is ::1 alone.
    if (anyAddress) {
      failed = failed || setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0;
    } else {
      failed = failed || setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on)) != 0;
    }
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port_);
    v6.sin6_addr = anyAddress ? in6addr_any : in6addr_loopback;
    length = sizeof(v6);
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port_);
    // The IPv4 listener is always bound to loopback; listen only asks for it when anyAddress_ is
    // false.
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(v4);
  }
  // Each failure closes the listener and records the failed step and its errno; true means
  // failure.
  if (failed) {
    errorStep_ = kStepOption;
    errorCode_ = errno;
    ::close(listener);
    return true;
  }
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    errorStep_ = kStepBind;
    errorCode_ = errno;
    ::close(listener);
    return true;
  }
  if (::listen(listener, kBacklog) != 0) {
    errorStep_ = kStepListen;
    errorCode_ = errno;
    ::close(listener);
    return true;
  }
  listeners_.push_back(listener);
  return false;
}

bool CServerSocket::listen() {
  // A dual-stack IPv6 listener on every address is then the only listener; if it fails, nothing
  // else is tried.
  if (anyAddress_) return listenOn(AF_INET6, true);
  // Loopback: IPv4 must work; IPv6 loopback joins when the machine has it.
  if (listenOn(AF_INET, false)) return true;
  const int step = errorStep_;
  const int code = errorCode_;
  // An IPv6 failure is not fatal, and the saved values put the error fields back as they were.
  if (listenOn(AF_INET6, false)) {
    errorStep_ = step;
    errorCode_ = code;
  }
  return false;
}

void CServerSocket::accept(int listener) {
  // Accepts until accept4 fails, which on the non-blocking listener happens once no connection is
  // waiting, so one readiness empties the backlog.
  for (;;) {
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    const int socket = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) return;
    // Over the limit, connections are still accepted and then closed at once, so they do not wait
    // in the backlog.
    if (actors_.size() >= kMaxConnections) {
      ::close(socket);
      continue;
    }
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    std::unique_ptr<CActor> actor = factory_->create();
    if (!actor) {
      ::close(socket);
      continue;
    }
    actor->setLoopbackPeer(isLoopback(peer));
    // The map entry owns the descriptor together with its actor; poll closes it when the entry is
    // erased.
    actors_.emplace(socket, Connection{std::move(actor)});
  }
}

bool CServerSocket::drain(int socket, Connection& connection, bool readable) {
  // Only the first call shuts down writing, so the peer sees end of input, and starts the drain
  // clock.
  if (!connection.shut) {
    ::shutdown(socket, SHUT_WR);
    connection.shut = true;
    connection.shutAt = std::chrono::steady_clock::now();
  }
  // Closing a socket with unread input can make TCP reset the connection and lose a response the
  // peer has not yet read. Reading and discarding for a while avoids that.
  if (readable) {
    char buffer[CClientSocket::kReceiveSize + 1];
    const ssize_t got = ::recv(socket, buffer, CClientSocket::kReceiveSize, 0);
    if (got == 0) return false;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (got > 0) connection.drained += static_cast<std::size_t>(got);
  }
  // True keeps the connection. The caller closes it once either limit is reached, the peer has
  // closed or recv fails.
  return connection.drained < kDrainBytes &&
         std::chrono::steady_clock::now() - connection.shutAt < kDrainTime;
}

bool CServerSocket::serve(int socket, Connection& connection, bool readable) {
  CActor& actor = *connection.actor;
  // Reading stops once the actor is closing, so later input only counts against drain's limits.
  if (actor.closing() && actor.outgoing().empty()) return drain(socket, connection, readable);
  if (readable && !actor.closing()) {
    char buffer[CClientSocket::kReceiveSize + 1];
    const ssize_t got = ::recv(socket, buffer, CClientSocket::kReceiveSize, 0);
    if (got == 0) return false;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    // A true return from onReceive asks to close once the queued output is sent.
    if (got > 0 && actor.onReceive(buffer, static_cast<std::size_t>(got))) {
      actor.closeAfterSending();
    }
  }
  // onIdle runs on every poll, readable or not, so the actor can queue output by itself.
  actor.onIdle();
  auto& outgoing = actor.outgoing();
  while (!outgoing.empty()) {
    std::string& front = outgoing.front();
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE.
    const ssize_t sent = ::send(socket, front.data(), front.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
      return false;
    }
    // A partial send keeps the unsent tail at the front for the next poll.
    if (static_cast<std::size_t>(sent) < front.size()) {
      front.erase(0, static_cast<std::size_t>(sent));
      return true;
    }
    outgoing.pop_front();
  }
  return actor.closing() ? drain(socket, connection, false) : true;
}

void CServerSocket::poll() {
  // Listening is retried on each poll until it succeeds.
  if (listeners_.empty() && listen()) return;
  std::vector<pollfd> entries;
  for (const int listener : listeners_) entries.push_back({listener, POLLIN, 0});
  for (const auto& entry : actors_) entries.push_back({entry.first, POLLIN, 0});
  // A zero timeout makes poll return at once, so this never blocks.
  if (::poll(entries.data(), entries.size(), 0) < 0) return;
  std::size_t index = 0;
  // Listeners come first in entries, so the same index continues into the connections.
  for (; index < listeners_.size(); ++index) {
    if ((entries[index].revents & POLLIN) != 0) accept(entries[index].fd);
  }
  // serve runs for every connection, readable or not, so queued output goes out on each poll.
  for (; index < entries.size(); ++index) {
    const auto found = actors_.find(entries[index].fd);
    if (found == actors_.end()) continue;
    // POLLHUP and POLLERR count as readable so that recv reports the close or error.
    const bool readable = (entries[index].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    if (!serve(found->first, found->second, readable)) {
      ::close(found->first);
      actors_.erase(found);
    }
  }
}

}  // namespace velmora
