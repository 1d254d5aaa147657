/*
 * A nonblocking TCP client driven by repeated step calls. Each call moves on from resolving
 * through connecting and an optional TLS handshake to connected, passing through several phases in
 * one call when they finish at once. It then sends as much of the queue as the socket takes, and
 * receive reads only once connected. Every failure goes through fail, which records the step and
 * code and disconnects, so the next step starts over with a fresh resolution.
 */
#include "net/client_socket.h"

#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/tls_session.h"

namespace velmora {

CClientSocket::CClientSocket() = default;

CClientSocket::~CClientSocket() { disconnect(); }

void CClientSocket::setHost(const std::string& host, uint16_t port) {
  disconnect();
  host_ = host;
  port_ = port;
}

void CClientSocket::queue(std::string bytes) {
  if (!bytes.empty()) outgoing_.push_back(std::move(bytes));
}

std::size_t CClientSocket::pendingBytes() const {
  std::size_t total = 0;
  for (const std::string& buffer : outgoing_) total += buffer.size();
  // frontSent_ counts the bytes of the front buffer already sent: with buffers of 10 and 5 bytes
  // and 6 sent, the result is 9.
  return total - frontSent_;
}

// Returns true so callers can return fail(...) straight from step. Disconnecting also drops the
// queued bytes.
bool CClientSocket::fail(int step, int code) {
  errorStep_ = step;
  errorCode_ = code;
  disconnect();
  return true;
}

bool CClientSocket::deadlinePassed() const {
  if (connectDeadline_ == 0) return false;
  // The clock starts at the first step after a disconnect. With a deadline of 5000, a handshake
  // still pending at 5.2 seconds fails with ETIMEDOUT.
  return std::chrono::steady_clock::now() - started_ > std::chrono::milliseconds(connectDeadline_);
}

bool CClientSocket::startConnect() {
  // Only the first resolved address is tried.
  const TSocketAddress& address = addresses_.front();
  socket_ = ::socket(address.family, address.type | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
  if (socket_ < 0) return fail(kStepSocket, errno);
  const int on = 1;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address.address), address.length) ==
      0) {
    phase_ = Phase::Handshake;
    return false;
  }
  // EINPROGRESS and EINTR both leave the connect running; its outcome is read later from SO_ERROR.
  if (errno != EINPROGRESS && errno != EINTR) return fail(kStepConnect, errno);
  phase_ = Phase::Connecting;
  return false;
}

bool CClientSocket::step() {
  if (phase_ == Phase::None) {
    // Errors are cleared only here, so they stay readable after fail until the next attempt
    // begins.
    errorStep_ = 0;
    errorCode_ = 0;
    started_ = std::chrono::steady_clock::now();
    resolver_.start(host_, port_);
    phase_ = Phase::Resolving;
  }
  if (phase_ == Phase::Resolving) {
    int error = 0;
    if (!resolver_.done(addresses_, error)) {
      return deadlinePassed() ? fail(kStepDeadline, ETIMEDOUT) : false;
    }
    resolver_.reset();
    if (error != 0 || addresses_.empty()) return fail(kStepResolve, error);
    if (startConnect()) return true;
  }
  if (phase_ == Phase::Connecting) {
    pollfd entry{socket_, POLLOUT, 0};
    // A zero timeout only checks for writability, which is how a pending connect reports that it
    // ended, with or without success.
    const int ready = ::poll(&entry, 1, 0);
    if (ready < 0 && errno != EINTR) return fail(kStepConnecting, errno);
    if (ready <= 0) return deadlinePassed() ? fail(kStepDeadline, ETIMEDOUT) : false;
    int error = 0;
    socklen_t length = sizeof(error);
    getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) return fail(kStepConnecting, error);
    phase_ = Phase::Handshake;
  }
  if (phase_ == Phase::Handshake) {
    if (tls_) {
      if (!session_) {
        session_ = std::make_unique<CTlsSession>();
        if (session_->begin(socket_, host_)) {
          return fail(kStepHandshake, static_cast<int>(session_->lastError()));
        }
      }
      switch (session_->handshake()) {
        case CTlsSession::Status::Done:
          break;
        case CTlsSession::Status::Again:
          return deadlinePassed() ? fail(kStepDeadline, ETIMEDOUT) : false;
        default:
          return fail(kStepHandshake, static_cast<int>(session_->lastError()));
      }
    }
    phase_ = Phase::Connected;
  }
  while (!outgoing_.empty()) {
    const std::string& front = outgoing_.front();
    const char* bytes = front.data() + frontSent_;
    const std::size_t length = front.size() - frontSent_;
    std::size_t sent = 0;
    if (session_) {
      const CTlsSession::Status status = session_->write(bytes, length, sent);
      // The session takes no more now; the rest waits for a later step.
      if (status == CTlsSession::Status::Again) return false;
      if (status != CTlsSession::Status::Done) {
        return fail(kStepSend, static_cast<int>(session_->lastError()));
      }
    } else {
      const ssize_t result = ::send(socket_, bytes, length, MSG_NOSIGNAL);
      if (result < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
        return fail(kStepSend, errno);
      }
      sent = static_cast<std::size_t>(result);
    }
    // A partial write moves frontSent_ along the front buffer: of a 10-byte buffer, 6 sent leaves
    // 4 to send from offset 6 on the next pass or step.
    frontSent_ += sent;
    if (frontSent_ == front.size()) {
      outgoing_.pop_front();
      frontSent_ = 0;
    }
  }
  return false;
}

CClientSocket::Receive CClientSocket::receive(std::string& out) {
  out.clear();
  if (phase_ != Phase::Connected) return Receive::Nothing;
  char buffer[kReceiveSize + 1];
  if (session_) {
    std::size_t got = 0;
    switch (session_->read(buffer, kReceiveSize, got)) {
      case CTlsSession::Status::Done:
        out.assign(buffer, got);
        return Receive::Data;
      case CTlsSession::Status::Again:
        return Receive::Nothing;
      case CTlsSession::Status::Closed:
        return Receive::Closed;
      default:
        fail(kStepReceive, static_cast<int>(session_->lastError()));
        return Receive::Failed;
    }
  }
  pollfd entry{socket_, POLLIN, 0};
  // The plain path waits up to one millisecond for data; the TLS path asks the session directly.
  const int ready = ::poll(&entry, 1, 1);
  if (ready <= 0) return Receive::Nothing;
  const ssize_t got = ::recv(socket_, buffer, kReceiveSize, 0);
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Receive::Nothing;
    fail(kStepReceive, errno);
    return Receive::Failed;
  }
  // A peer close is reported, but the socket stays open until disconnect.
  if (got == 0) return Receive::Closed;
  out.assign(buffer, static_cast<std::size_t>(got));
  return Receive::Data;
}

void CClientSocket::disconnect() {
  session_.reset();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  // Back to None, so the next step resolves again; errorStep_ and errorCode_ are left for the
  // caller.
  phase_ = Phase::None;
  resolver_.reset();
  addresses_.clear();
  outgoing_.clear();
  frontSent_ = 0;
}

}  // namespace velmora
