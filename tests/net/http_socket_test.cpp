// The HTTP client against a server on 127.0.0.1: the request it sends, redirects, chunked
// bodies, downloads and failures.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "net/http_socket.h"
#include "net/loopback_server.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using test::LoopbackServer;
using test::TReceived;

using test::finishRequest;

// request returns false when the request starts, and finishRequest then drives it to the end. X-B
// is added before X-A, yet X-A is sent first.
TEST(HttpSocketTest, GetSendsTheAgentAndHeadersAndReadsTheBody) {
  LoopbackServer server([](const TReceived&) { return LoopbackServer::response("200 OK", "hi"); });
  CHttpSocket socket;
  socket.setServer("127.0.0.1", server.port(), false);
  socket.headers()["X-B"] = "2";
  socket.headers()["X-A"] = "1";
  ASSERT_FALSE(socket.request("path?q=1", nullptr));
  ASSERT_EQ(finishRequest(socket), CHttpSocket::Poll::Complete);
  EXPECT_EQ(socket.statusCode(), 200);
  EXPECT_EQ(socket.body(), "hi");
  ASSERT_EQ(server.received().size(), 1u);
  // A leading "/" is added, the Host line has no port, headers follow in name order.
  EXPECT_EQ(server.received()[0].head,
            "GET /path?q=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "User-Agent: CHttpSocket/1.0 (Windows) Velmora Framework\r\n"
            "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nX-A: 1\r\nX-B: 2\r\n\r\n");
}

// The second argument makes the server listen on IPv6, and it may not be available here.
TEST(HttpSocketTest, AnIpv6HostKeepsItsBracketsInTheHostLine) {
  LoopbackServer server([](const TReceived&) { return LoopbackServer::response("200 OK", "v6"); },
                        true);
  if (!server.listening()) GTEST_SKIP() << "no IPv6 loopback here";
  CHttpSocket socket;
  socket.setServer("::1", server.port(), false);
  ASSERT_FALSE(socket.request("/", nullptr));
  ASSERT_EQ(finishRequest(socket), CHttpSocket::Poll::Complete);
  EXPECT_EQ(socket.body(), "v6");
  EXPECT_NE(server.received().at(0).head.find("\r\nHost: [::1]\r\n"), std::string::npos);
}

TEST(HttpSocketTest, PostCarriesItsLengthAndBody) {
  LoopbackServer server([](const TReceived& request) {
    return LoopbackServer::response("200 OK", "got " + request.body);
  });
  CHttpSocket socket;
  socket.setServer("127.0.0.1", server.port(), false);
  const std::string body(100000, 'b');
  ASSERT_FALSE(socket.request("/post", &body));
  ASSERT_EQ(finishRequest(socket), CHttpSocket::Poll::Complete);
  EXPECT_EQ(socket.body(), "got " + body);
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_NE(server.received()[0].head.find("\r\nContent-Length: 100000\r\n"), std::string::npos);
}

// A 302 GET follows an absolute Location to the other server and keeps its query. A 303 with a
// relative Location stays on the same host. A POST answered with 302 is not followed: it ends with
// the 302 status and the body "moved".
TEST(HttpSocketTest, RedirectsAreFollowedForGetOnly) {
  LoopbackServer target([](const TReceived& request) {
    return LoopbackServer::response("200 OK", "arrived at " + request.target);
  });
  LoopbackServer server([&target](const TReceived& request) -> std::optional<std::string> {
    if (request.target == "/relative") {
      return LoopbackServer::response("303 See Other", "", "Location: /final\r\n");
    }
    if (request.target == "/final") return LoopbackServer::response("200 OK", "same host");
    return LoopbackServer::response("302 Found", "moved",
                                    "Location: " + target.url("/there?x=1") + "\r\n");
  });
  {
    CHttpSocket socket;
    socket.setServer("127.0.0.1", server.port(), false);
    ASSERT_FALSE(socket.request("/start", nullptr));
    ASSERT_EQ(finishRequest(socket), CHttpSocket::Poll::Complete);
    EXPECT_EQ(socket.statusCode(), 200);
    EXPECT_EQ(socket.body(), "arrived at /there?x=1");
  }
  {
    CHttpSocket socket;
    socket.setServer("127.0.0.1", server.port(), false);
    ASSERT_FALSE(socket.request("/relative", nullptr));
    ASSERT_EQ(finishRequest(socket), CHttpSocket::Poll::Complete);
    EXPECT_EQ(socket.body(), "same host");
  }
  {
    CHttpSocket socket;
    socket.setServer("127.0.0.1", server.port(), false);
    const std::string body = "a=1";
    ASSERT_FALSE(socket.request("/start", &body));
    ASSERT_EQ(finishRequest(socket), CHttpSocket::Poll::Complete);
    EXPECT_EQ(socket.statusCode(), 302);
    EXPECT_EQ(socket.body(), "moved");
  }
  // Only the first case reaches the target server, which shows the POST did not follow its
  // redirect.
  EXPECT_EQ(target.received().size(), 1u);
}

// Every answer redirects again. After kMaxRedirects redirects have been followed, the server has
// seen one request more than that, and the request fails.
TEST(HttpSocketTest, ARedirectLoopFails) {
  LoopbackServer server([](const TReceived&) {
    return LoopbackServer::response("301 Moved Permanently", "", "Location: /again\r\n");
  });
  CHttpSocket socket;
  socket.setServer("127.0.0.1", server.port(), false);
  ASSERT_FALSE(socket.request("/", nullptr));
  EXPECT_EQ(finishRequest(socket), CHttpSocket::Poll::Failed);
  EXPECT_EQ(server.received().size(), static_cast<std::size_t>(CHttpSocket::kMaxRedirects) + 1);
}

// A body cut short after Content-Length 100 still completes with the bytes that came. A body with
// neither a length nor chunking fails even with Connection: close, just as parseHttpResponse does.
TEST(HttpSocketTest, ChunkedBodiesAndBodiesEndedByClosing) {
  LoopbackServer server([](const TReceived& request) -> std::optional<std::string> {
    if (request.target == "/chunked") {
      return std::string(
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
          "4\r\nabcd\r\n3\r\nefg\r\n0\r\n\r\n");
    }
    if (request.target == "/short") {
      return std::string(
          "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n"
          "only this");
    }
    return std::string("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nno length");
  });
  const struct {
    const char* target;
    CHttpSocket::Poll poll;
    const char* body;
  } cases[] = {
      {"/chunked", CHttpSocket::Poll::Complete, "abcdefg"},
      {"/short", CHttpSocket::Poll::Complete, "only this"},
      {"/neither", CHttpSocket::Poll::Failed, ""},
  };
  for (const auto& c : cases) {
    CHttpSocket socket;
    socket.setServer("127.0.0.1", server.port(), false);
    ASSERT_FALSE(socket.request(c.target, nullptr));
    EXPECT_EQ(finishRequest(socket), c.poll) << c.target;
    if (c.poll == CHttpSocket::Poll::Complete) EXPECT_EQ(socket.body(), c.body) << c.target;
  }
}

TEST(HttpSocketTest, DownloadsGoToTheFile) {
  const std::string content(20000, 'd');
  LoopbackServer server(
      [&content](const TReceived&) { return LoopbackServer::response("200 OK", content); });
  test::TempFolder folder;
  const std::filesystem::path file = folder / "down.bin";
  CHttpSocket socket;
  socket.setServer("127.0.0.1", server.port(), false);
  // With a download file set, body() stays empty while bodyLength counts the bytes written to the
  // file.
  socket.setDownloadFile(std::fopen(file.c_str(), "wb"));
  ASSERT_FALSE(socket.request("/", nullptr));
  ASSERT_EQ(finishRequest(socket), CHttpSocket::Poll::Complete);
  EXPECT_EQ(socket.body(), "");
  EXPECT_EQ(socket.bodyLength(), content.size());
  std::ifstream in(file, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  EXPECT_EQ(read.str(), content);
}

TEST(HttpSocketTest, FailuresNameTheirStep) {
  // A port nobody listens on: the listener is closed at once.
  uint16_t closedPort = 0;
  {
    // The temporary server is destroyed at the end of this block, so its port is left with nobody
    // listening.
    closedPort = LoopbackServer([](const TReceived&) { return std::string(); }).port();
  }
  CHttpSocket refused;
  refused.setServer("127.0.0.1", closedPort, false);
  // request returns true when it fails at once, and finishRequest is skipped then. So either step,
  // connect or connecting, may hold the error.
  EXPECT_EQ(refused.request("/", nullptr) ? CHttpSocket::Poll::Failed : finishRequest(refused),
            CHttpSocket::Poll::Failed);
  EXPECT_TRUE(refused.errorStep() == CClientSocket::kStepConnect ||
              refused.errorStep() == CClientSocket::kStepConnecting);
  EXPECT_NE(refused.errorCode(), 0);
}

}  // namespace
}  // namespace velmora
