#pragma once
// Reads HTTP/1.1 requests from the bytes of one connection: the request line, headers and
// a body of the length "content-length" gives. Limits keep a client from making the server
// hold more than a request may need. Pure over its input, so it can be fed any bytes.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace velmora {

struct THttpRequest {
  std::string method;
  std::string target;
  std::string version;
  // Lower-case names.
  std::map<std::string, std::string> headers;
  std::string body;
};

class CHttpRequestParser final {
 public:
  static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
  static constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

  enum class Result { NeedMore, Request, Error };

  // Takes bytes. Request: `request()` is complete; call again with nothing for a following
  // request already given. Error: `errorStatus()` tells the answer ("400 Bad Request", ...);
  // the connection cannot go on.
  Result feed(std::string_view bytes);
  const THttpRequest& request() const { return request_; }
  const std::string& errorStatus() const { return errorStatus_; }

 private:
  enum class Phase { Head, Body, Failed };
  Result fail(const char* status);
  Result parseHead(std::size_t end);

  Phase phase_ = Phase::Head;
  std::string pending_;
  std::size_t searched_ = 0;
  std::size_t bodyLength_ = 0;
  THttpRequest request_;
  std::string errorStatus_;
};

}  // namespace velmora
