/*
 * Gives network tests loopback peers and a polling helper. LoopbackServer binds a kernel-chosen
 * port in its constructor, then its own thread accepts connections one at a time and splits each
 * byte stream into requests by the blank line and Content-Length. Each request is recorded in
 * received_ under mutex_ before the handler is asked, and the handler's bytes are written back.
 * rawExchange is the matching client and hands what it reads to CHttpResponseParser, while
 * finishRequest drives a CHttpSocket until it settles. stop_ is the only signal from the test
 * thread to the server thread, and each wait in the server thread checks it at least every 20 ms,
 * so the destructor returns promptly.
 */
#pragma once
// Test peers on 127.0.0.1: an HTTP server on its own thread that answers each request with
// what the test's handler returns, and a client that sends raw bytes and reads one answer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/http_response_parser.h"
#include "net/http_socket.h"

namespace velmora::test {

// The whole request as received (head and body).
struct TReceived {
  // Request line and headers up to and including the final CRLF CRLF.
  std::string head;
  // Exactly Content-Length bytes after the head; empty when the head has no such field.
  std::string body;
  // Text between the first and second space of the request line, e.g. "/page?x=1".
  std::string target;
};

// Serves one connection at a time: while a connection is open, including one left unanswered,
// later clients wait in the listen backlog of 16.
class LoopbackServer final {
 public:
  // Answers a request with raw response bytes; nullopt leaves it unanswered (the server
  // keeps the connection open until the client goes).
  using Handler = std::function<std::optional<std::string>(const TReceived& request)>;

  // On ::1 with `ipv6`; listening() tells whether the machine has that address.
  explicit LoopbackServer(Handler handler, bool ipv6 = false) : handler_(std::move(handler)) {
    listener_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, so bind lets the kernel choose a free port, which
    // getsockname reads back below.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ipv6) {
      auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
      v6.sin6_family = AF_INET6;
      v6.sin6_addr = in6addr_loopback;
      length = sizeof(v6);
    } else {
      auto& v4 = reinterpret_cast<sockaddr_in&>(address);
      v4.sin_family = AF_INET;
      v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof(v4);
    }
    listening_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                 ::listen(listener_, 16) == 0;
    // length still holds the size of the chosen family's address from above.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                       : reinterpret_cast<sockaddr_in&>(address).sin_port);
    // Started last, once listener_ and port_ are set, because run() uses them from the new thread
    // through the captured this.
    thread_ = std::thread([this] { run(); });
  }
  // Setting stop_ makes every wait() return false within one 20 ms poll, so join returns once the
  // current serve() unwinds; the listener is closed only after the thread no longer touches it.
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  // Copying is deleted because the running thread holds this object's address.
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return port_; }
  bool listening() const { return listening_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy taken under the lock, so the test thread can read while the server thread
  // appends.
  std::vector<TReceived> received() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

  // A plain response with a length.
  static std::string response(const std::string& status, const std::string& body,
                              const std::string& headers = {}) {
    // For response("200 OK", "ok") this gives "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    // each extra header must end with its own CRLF.
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           headers + "\r\n" + body;
  }

 private:
  // Returns true once poll reports the socket ready, which also covers hang-up and error, so recv
  // then sees 0 or -1; returns false only when stop_ is set.
  bool wait(int socket) {
    while (!stop_) {
      pollfd entry{socket, POLLIN, 0};
      if (::poll(&entry, 1, 20) > 0) return true;
    }
    return false;
  }
  void run() {
    while (wait(listener_)) {
      const int client = ::accept(listener_, nullptr, nullptr);
      // An accept that fails after the listener looked ready is skipped, and the loop waits again.
      if (client < 0) continue;
      serve(client);
      ::close(client);
    }
  }
  // Keep-alive and pipelined requests share one connection: pending carries bytes beyond the
  // current request into the next pass of the loop.
  void serve(int client) {
    std::string pending;
    char buffer[4096];
    for (;;) {
      std::size_t end;
      // Reads until the head's blank line is buffered; a peer that closes or errors ends the
      // connection without a record.
      while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        if (!wait(client)) return;
        const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(got));
      }
      TReceived request;
      request.head = pending.substr(0, end + 4);
      pending.erase(0, end + 4);
      std::size_t length = 0;
      // Exact, case-sensitive spelling; any other spelling counts as no body. std::stoul stops at
      // the CR, so "Content-Length: 5\r\n" gives 5.
      const std::size_t field = request.head.find("Content-Length: ");
      if (field != std::string::npos) length = std::stoul(request.head.substr(field + 16));
      while (pending.size() < length) {
        if (!wait(client)) return;
        const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(got));
      }
      request.body = pending.substr(0, length);
      pending.erase(0, length);
      // For "GET /page?x=1 HTTP/1.1" space is 3 and the next space 13, so substr(4, 9) gives
      // "/page?x=1".
      const std::size_t space = request.head.find(' ');
      request.target =
          request.head.substr(space + 1, request.head.find(' ', space + 1) - space - 1);
      {
        // Recorded before the handler runs, so a test polling received() sees the request even
        // when the handler never answers.
        const std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(request);
      }
      const std::optional<std::string> answer = handler_(request);
      if (!answer) {
        // Unanswered: wait for the client to give up.
        while (wait(client) && ::recv(client, buffer, sizeof(buffer), 0) > 0) {
        }
        return;
      }
      // MSG_NOSIGNAL keeps a client that already left from raising SIGPIPE; a failed send just
      // ends the connection.
      std::size_t sent = 0;
      while (sent < answer->size()) {
        const ssize_t result =
            ::send(client, answer->data() + sent, answer->size() - sent, MSG_NOSIGNAL);
        if (result <= 0) return;
        sent += static_cast<std::size_t>(result);
      }
      // The text is searched anywhere in the answer, body included; without it the loop waits for
      // another request on the same connection.
      if (answer->find("Connection: close") != std::string::npos) return;
    }
  }

  Handler handler_;
  int listener_ = -1;
  uint16_t port_ = 0;
  bool listening_ = false;
  // Atomic because the destructor writes it on the test thread while run() and serve() read it on
  // the server thread.
  std::atomic<bool> stop_{false};
  // Guards received_ only; handler_ is called outside the lock.
  std::mutex mutex_;
  std::vector<TReceived> received_;
  // Declared last, so it is destroyed before the members the thread uses.
  std::thread thread_;
};

// What a raw client read: the parsed answer, and whether the server closed the connection
// after it.
struct TAnswer {
  // True only once the parser has reported Complete.
  bool parsed = false;
  // Stays 0 unless parsed.
  int status = 0;
  // Body bytes taken from the parser so far; may be partial when parsed is false.
  std::string body;
  // Every byte received, including bytes after the response was complete.
  std::string raw;
  // Set when recv returned 0 or an error before the deadline; both count as a close.
  bool closed = false;
};

// Connects to 127.0.0.1:port (or ::1), sends `request` and reads one response, for at most
// two seconds.
inline TAnswer rawExchange(uint16_t port, const std::string& request, bool ipv6 = false) {
  // On connect failure the default answer comes back: not parsed and not closed.
  TAnswer answer;
  const int socket = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int connected = -1;
  if (ipv6) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  if (connected != 0) {
    ::close(socket);
    return answer;
  }
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t result =
        ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    // A failed send stops sending, but whatever the server already answered is still read.
    if (result <= 0) break;
    sent += static_cast<std::size_t>(result);
  }
  CHttpResponseParser parser;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  char buffer[4096];
  CHttpResponseParser::Result result = CHttpResponseParser::Result::NeedMore;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd entry{socket, POLLIN, 0};
    // Empty 20 ms polls just loop until the two-second deadline.
    if (::poll(&entry, 1, 20) <= 0) continue;
    const ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
    if (got <= 0) {
      answer.closed = true;
      break;
    }
    answer.raw.append(buffer, static_cast<std::size_t>(got));
    // After completion bytes only go to raw; this is how a closing answer is read on until the
    // close sets closed.
    if (result == CHttpResponseParser::Result::Complete) continue;
    result = parser.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    // The parser is fed once more with no bytes, so the result checked below can become Complete
    // in this same read instead of waiting for another recv.
    if (result == CHttpResponseParser::Result::HeadersDone) result = parser.feed({});
    answer.body += parser.takeBody();
    // Once Complete, a keep-alive answer ends the loop with closed false; a closing one keeps
    // reading so the later recv of 0 can set closed.
    if (result == CHttpResponseParser::Result::Complete) {
      answer.parsed = true;
      answer.status = parser.statusCode();
      // Keep-alive answers leave the connection open; closing ones end soon.
      if (parser.header("connection") != "close") break;
    }
  }
  ::close(socket);
  return answer;
}

// Polls a started request until its response is complete or failed (at most five
// seconds).
inline CHttpSocket::Poll finishRequest(CHttpSocket& socket) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    // step() runs while bytes remain to send or the connection is not up; pollResponse() runs
    // otherwise; a true return from step() counts as failure.
    if (socket.pendingBytes() != 0 || !socket.connected()) {
      if (socket.step()) return CHttpSocket::Poll::Failed;
    } else {
      const CHttpSocket::Poll poll = socket.pollResponse();
      if (poll != CHttpSocket::Poll::Pending) return poll;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Pending here means five seconds passed without a final result.
  return CHttpSocket::Poll::Pending;
}

}  // namespace velmora::test
