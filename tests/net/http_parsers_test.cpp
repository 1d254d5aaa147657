// The response and request parsers over hand-written bytes.
#include <string>

#include <gtest/gtest.h>

#include "net/http_request_parser.h"
#include "net/http_response_parser.h"

namespace velmora {
namespace {

// parseHttpResponse returns true on failure. A Content-Length that runs past the end still
// succeeds with the bytes that arrived, but with no length and no chunking the parse fails. Header
// names match without regard to case, and blanks and tabs after the colon are skipped.
TEST(HttpResponseParserTest, WholeResponses) {
  const struct {
    const char* name;
    std::string bytes;
    bool failed;
    int status;
    std::string body;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 200, "hello"},
      {"empty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, 200, ""},
      {"error status", "HTTP/1.1 404 Not Found\r\ncontent-length: 3\r\n\r\nnot", false, 404, "not"},
      {"two chunks",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "5\r\nhello\r\nA;ext=1\r\n, chunked!\r\n0\r\n\r\n",
       false, 200, "hello, chunked!"},
      {"closed early", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, 200, "abc"},
      {"blanks after colon", "HTTP/1.1 201 Created\r\nContent-Length: \t2\r\n\r\nok", false, 201,
       "ok"},
      {"no length, not chunked", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nbody", true, 200, ""},
      {"header without colon", "HTTP/1.1 200 OK\r\nBroken line\r\n\r\n", true, 0, ""},
      {"fold before any header", "HTTP/1.1 200 OK\r\n  folded\r\n\r\n", true, 0, ""},
      {"no status", "garbage\r\n\r\n", true, 0, ""},
      {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\nab", true, 200, ""},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", true, 200,
       ""},
      {"chunk without its line break",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "2\r\nabXY0\r\n\r\n",
       true, 200, "ab"},
      {"closed in headers", "HTTP/1.1 200 OK\r\nContent-Le", true, 0, ""},
      {"closed in chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true,
       200, "ab"},
  };
  for (const auto& c : cases) {
    int status = 0;
    std::string body;
    // The status and body are compared only on success. On failure they may hold partial values,
    // as the expected "ab" suggests.
    EXPECT_EQ(parseHttpResponse(c.bytes, status, body), c.failed) << c.name;
    if (!c.failed) {
      EXPECT_EQ(status, c.status) << c.name;
      EXPECT_EQ(body, c.body) << c.name;
    }
  }
}

// Feeding one byte at a time must give the same result as a whole response. The continuation line
// "  2" joins "X-A: 1" with one space, and the header is then looked up by its lower-case name.
TEST(HttpResponseParserTest, BytesOneAtATimeGiveTheSameResponse) {
  const std::string bytes =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-A: 1\r\n  2\r\n\r\n"
      "3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n";
  CHttpResponseParser parser;
  std::string body;
  int headersDone = 0;
  CHttpResponseParser::Result result = CHttpResponseParser::Result::NeedMore;
  for (const char c : bytes) {
    result = parser.feed(std::string_view(&c, 1));
    if (result == CHttpResponseParser::Result::HeadersDone) {
      ++headersDone;
      // After HeadersDone the parser stops. An empty feed resumes it on bytes it has already
      // buffered, and it must come exactly once.
      result = parser.feed({});
    }
    // The body is taken after every byte, so each chunk's data is collected as soon as it is
    // parsed.
    body += parser.takeBody();
    ASSERT_NE(result, CHttpResponseParser::Result::Error);
  }
  EXPECT_EQ(result, CHttpResponseParser::Result::Complete);
  EXPECT_EQ(headersDone, 1);
  EXPECT_EQ(body, "abcdefg");
  EXPECT_EQ(parser.header("x-a"), "1 2");
}

// Each refusal carries the status line to send back. Unlike the response parser, a folded header
// is an error here. 16777217 is one more than 16777216 (16 MiB), and a 70000-byte header line is
// refused even when it never ends.
TEST(HttpRequestParserTest, RequestsAndTheirRefusals) {
  const struct {
    const char* name;
    std::string bytes;
    const char* error;  // null: one whole request
    const char* target;
    const char* body;
  } cases[] = {
      {"get", "GET /var HTTP/1.1\r\nHost: x\r\n\r\n", nullptr, "/var", ""},
      {"post", "POST /lua/f HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", nullptr, "/lua/f", "abc"},
      {"other method", "PUT / HTTP/1.1\r\n\r\n", "405 Method Not Allowed", "", ""},
      {"no version", "GET /\r\n\r\n", "400 Bad Request", "", ""},
      {"not http", "GET / FTP/1.0\r\n\r\n", "400 Bad Request", "", ""},
      {"header without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", "400 Bad Request", "", ""},
      {"folded header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", "400 Bad Request", "", ""},
      {"bad length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "400 Bad Request", "", ""},
      {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
       "413 Payload Too Large", "", ""},
      {"body over the cap", "POST / HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n",
       "413 Payload Too Large", "", ""},
      {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       "501 Not Implemented", "", ""},
      {"headers over the cap", "GET / HTTP/1.1\r\nA: " + std::string(70000, 'a') + "\r\n\r\n",
       "431 Request Header Fields Too Large", "", ""},
      {"endless header line", "GET / HTTP/1.1\r\nA: " + std::string(70000, 'a'),
       "431 Request Header Fields Too Large", "", ""},
  };
  for (const auto& c : cases) {
    CHttpRequestParser parser;
    const CHttpRequestParser::Result result = parser.feed(c.bytes);
    if (c.error == nullptr) {
      ASSERT_EQ(result, CHttpRequestParser::Result::Request) << c.name;
      EXPECT_EQ(parser.request().target, c.target) << c.name;
      EXPECT_EQ(parser.request().body, c.body) << c.name;
    } else {
      EXPECT_EQ(result, CHttpRequestParser::Result::Error) << c.name;
      EXPECT_EQ(parser.errorStatus(), c.error) << c.name;
    }
  }
}

// The second feed completes the body with "cd", and the rest starts a second request that is held
// until the empty feed returns it. Header names are stored in lower case.
TEST(HttpRequestParserTest, PipelinedRequestsAndSplitBodies) {
  CHttpRequestParser parser;
  EXPECT_EQ(parser.feed("POST /a HTTP/1.1\r\nCONTENT-LENGTH: 4\r\n\r\nab"),
            CHttpRequestParser::Result::NeedMore);
  ASSERT_EQ(parser.feed("cdGET /b HTTP/1.1\r\n\r\n"), CHttpRequestParser::Result::Request);
  EXPECT_EQ(parser.request().body, "abcd");
  EXPECT_EQ(parser.request().headers.at("content-length"), "4");
  ASSERT_EQ(parser.feed({}), CHttpRequestParser::Result::Request);
  EXPECT_EQ(parser.request().method, "GET");
  EXPECT_EQ(parser.request().target, "/b");
  EXPECT_EQ(parser.feed({}), CHttpRequestParser::Result::NeedMore);
}

}  // namespace
}  // namespace velmora
