// The polled server and its HTTP actors with a real client: answers, malformed and
// oversize requests, the connection cap and the loopback-only listener.
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "net/http_actor.h"
#include "net/loopback_server.h"
#include "net/server_socket.h"

namespace velmora {
namespace {

using test::rawExchange;
using test::TAnswer;

// GET echoes the target and adds a lower-case content-type header; POST echoes the body through
// respondOk.
class EchoActor final : public CHttpActor {
 protected:
  void handleGet(const THttpRequest& request) override {
    respond("200 OK", "get " + request.target, true, {{"content-type", "text/plain"}});
  }
  void handlePost(const THttpRequest& request) override { respondOk("post " + request.body); }
};

class EchoFactory final : public CActorFactory {
 public:
  std::unique_ptr<CActor> create() override { return std::make_unique<EchoActor>(); }
};

// A free loopback port (bound and released at once).
uint16_t freePort() {
  // The temporary server is destroyed at the end of this statement, which releases the port again.
  return test::LoopbackServer([](const test::TReceived&) { return std::string(); }).port();
}

class ServerSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = freePort();
    server_ = std::make_unique<CServerSocket>(std::make_shared<EchoFactory>(), port_);
    // One poll is made before checking listening(); errorStep and errorCode explain a failure.
    server_->poll();
    ASSERT_TRUE(server_->listening()) << server_->errorStep() << " " << server_->errorCode();
  }
  // Sends `request` from another thread while this one polls the server.
  TAnswer exchange(const std::string& request, bool ipv6 = false) {
    // The client runs on another thread because the server only makes progress when poll() is
    // called here, once per millisecond until the client returns.
    auto answer = std::async(std::launch::async,
                             [this, request, ipv6] { return rawExchange(port_, request, ipv6); });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      server_->poll();
    }
    return answer.get();
  }

  uint16_t port_ = 0;
  std::unique_ptr<CServerSocket> server_;
};

TEST_F(ServerSocketTest, AnswersCarryDateLengthAndType) {
  const TAnswer get = exchange("GET /a/b HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(get.parsed) << get.raw;
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.body, "get /a/b");
  EXPECT_FALSE(get.closed);
  EXPECT_EQ(get.raw.rfind("HTTP/1.1 200 OK\r\nDate: ", 0), 0u) << get.raw;
  // Content-Length 8 is the size of "get /a/b"; the actor's extra header follows verbatim after
  // Connection and Content-Length.
  EXPECT_NE(get.raw.find("\r\nConnection: Keep-Alive\r\nContent-Length: 8\r\n"
                         "content-type: text/plain\r\n\r\n"),
            std::string::npos)
      << get.raw;

  // The body is exactly the 5 announced bytes.
  const TAnswer post = exchange("POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
  EXPECT_EQ(post.body, "post hello");
  // Without a type of its own the answer is HTML.
  EXPECT_NE(post.raw.find("\r\nContent-Type: text/html\r\n"), std::string::npos) << post.raw;
}

TEST_F(ServerSocketTest, MalformedAndOversizeRequestsGetTheirStatusAndAClose) {
  const struct {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"garbage", "\x01\x02\x03 nonsense\r\n\r\n", 400},
      {"other method", "DELETE / HTTP/1.1\r\n\r\n", 405},
      {"headers over 64 KiB", "GET / HTTP/1.1\r\nA: " + std::string(70000, 'a') + "\r\n\r\n", 431},
      {"body over 16 MiB", "POST / HTTP/1.1\r\nContent-Length: 16777217\r\n\r\nabc", 413},
  };
  for (const auto& c : cases) {
    const TAnswer answer = exchange(c.request);
    EXPECT_TRUE(answer.parsed) << c.name << ": " << answer.raw;
    EXPECT_EQ(answer.status, c.status) << c.name;
    // Every error answer is followed by the server closing the connection.
    EXPECT_TRUE(answer.closed) << c.name;
  }
  // The server goes on serving.
  EXPECT_EQ(exchange("GET /still HTTP/1.1\r\n\r\n").body, "get /still");
}

TEST_F(ServerSocketTest, ListensOnLoopbackForBothFamilies) {
  EXPECT_EQ(exchange("GET /v4 HTTP/1.1\r\n\r\n").body, "get /v4");
  // Machines without IPv6 have no ::1 to listen on.
  const TAnswer v6 = exchange("GET /v6 HTTP/1.1\r\n\r\n", true);
  // Without ::1 the exchange returns unparsed, so only a parsed answer is checked.
  if (v6.parsed) EXPECT_EQ(v6.body, "get /v6");
}

TEST_F(ServerSocketTest, ConnectionsBeyondTheCapAreClosed) {
  std::vector<int> sockets;
  // Opens five more connections than the cap; each connect must succeed at the socket level before
  // the server sees it.
  for (std::size_t i = 0; i < CServerSocket::kMaxConnections + 5; ++i) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    sockets.push_back(socket);
  }
  // 50 polls with 1 ms pauses let the server accept the connections and close those beyond the
  // cap.
  for (int turn = 0; turn < 50; ++turn) {
    server_->poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(server_->connections(), CServerSocket::kMaxConnections);
  for (const int socket : sockets) ::close(socket);
  // Once the clients close, the server notices on later polls and drops each connection.
  for (int turn = 0; turn < 50 && server_->connections() != 0; ++turn) {
    server_->poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(server_->connections(), 0u);
}

TEST(HttpDateTest, UtcFieldsInTheAnswerForm) {
  // The hour is written without a leading zero, as in 8:49:37.
  EXPECT_EQ(httpDate(0), "Thu, 01 Jan 1970 0:00:00 GMT");
  EXPECT_EQ(httpDate(784111777), "Sun, 06 Nov 1994 8:49:37 GMT");
  // 29 February 2000 checks the leap day of a year divisible by 400.
  EXPECT_EQ(httpDate(951782400), "Tue, 29 Feb 2000 0:00:00 GMT");
}

}  // namespace
}  // namespace velmora
