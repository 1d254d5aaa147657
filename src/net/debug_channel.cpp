/*
 * Connects once, at construction, to a local stream socket and exchanges length-prefixed messages
 * in lockstep. write frames a message and marks a reply as due, and send queues anything offered
 * while a reply is due. poll flushes pending output, puts the reply together and then writes the
 * next queued message. Any failure closes the socket, after which valid is false and every call
 * does nothing.
 */
#include "net/debug_channel.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/platform.h"

namespace velmora {

CProcessCommunication::CProcessCommunication(const std::string& path) {
  std::string name = path;
  if (name.empty()) {
    const std::optional<std::string> folder = platform::environment("XDG_RUNTIME_DIR");
    if (!folder || folder->empty()) return;
    name = *folder + "/" + kSocketName;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zero-filled, so requiring the name to be shorter than sun_path keeps a
  // terminating NUL.
  if (name.size() >= sizeof(address.sun_path)) return;
  std::memcpy(address.sun_path, name.data(), name.size());
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) return;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(socket);
    return;
  }
  // The log goes only to a debugger of the same user.
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
    ::close(socket);
    return;
  }
  socket_ = socket;
}

CProcessCommunication::~CProcessCommunication() { close(); }

void CProcessCommunication::close() {
  // Returns at once on a closed channel, so repeated closes call onClosed only once. From the
  // destructor, onClosed resolves to this class's empty version.
  if (socket_ < 0) return;
  ::close(socket_);
  socket_ = -1;
  queue_.clear();
  outgoing_.clear();
  reply_.clear();
  awaitingReply_ = false;
  onClosed();
}

void CProcessCommunication::write(const std::string& message) {
  const uint32_t count = static_cast<uint32_t>(message.size());
  // The count is the raw uint32_t in host byte order, four bytes ahead of the message.
  outgoing_.append(reinterpret_cast<const char*>(&count), sizeof(count));
  outgoing_ += message;
  awaitingReply_ = true;
  flush();
}

void CProcessCommunication::flush() {
  // A debugger that reads slowly holds the rest for a later frame; the game never waits.
  while (!outgoing_.empty() && valid()) {
    const ssize_t result = ::send(socket_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (result <= 0) {
      close();
      return;
    }
    // send may take only part of the buffer; only the bytes it took are removed.
    outgoing_.erase(0, static_cast<std::size_t>(result));
  }
}

void CProcessCommunication::send(const std::string& message) {
  if (!valid()) return;
  if (awaitingReply_) {
    queue_.push_back(message);
  } else {
    write(message);
  }
}

void CProcessCommunication::poll() {
  if (!valid()) return;
  flush();
  if (awaitingReply_ && valid()) {
    pollfd entry{socket_, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0) return;
    char buffer[4096];
    const ssize_t got = ::recv(socket_, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      close();
      return;
    }
    if (got > 0) reply_.append(buffer, static_cast<std::size_t>(got));
    // If the four count bytes hold 3 and are followed by "abc", reply_ is 7 bytes long and the
    // reply is "abc"; any bytes beyond that stay for the next reply.
    if (reply_.size() < sizeof(uint32_t)) return;
    uint32_t count = 0;
    std::memcpy(&count, reply_.data(), sizeof(count));
    // Checked as soon as the count is known, so a huge count closes the channel without buffering
    // its body.
    if (count > kMaxReply) {
      close();
      return;
    }
    if (reply_.size() < sizeof(count) + count) return;
    const std::string reply = reply_.substr(sizeof(count), count);
    reply_.erase(0, sizeof(count) + count);
    awaitingReply_ = false;
    onReply(reply);
  }
  if (!awaitingReply_ && !queue_.empty() && valid()) {
    const std::string message = std::move(queue_.front());
    queue_.pop_front();
    write(message);
  }
}

}  // namespace velmora
