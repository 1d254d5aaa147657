#pragma once
// A connection that speaks HTTP/1.1: requests are parsed (within the parser's limits) and
// handed to handleGet or handlePost; answers carry the date, the connection mode and the
// length. A request the parser refuses is answered with its error status and closes the
// connection.

#include <string>
#include <utility>
#include <vector>

#include "net/actor.h"
#include "net/http_request_parser.h"

namespace velmora {

class CHttpActor : public CActor {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  bool onReceive(const char* bytes, std::size_t length) override;

  // "200 OK" with keep-alive.
  void respondOk(const std::string& body);
  void respond(const std::string& status, const std::string& body, bool keepAlive,
               const Headers& headers);
  void respondPlain(const std::string& status, const std::string& body, bool keepAlive) {
    respond(status, body, keepAlive, {});
  }

 protected:
  virtual void handleGet(const THttpRequest& request) = 0;
  virtual void handlePost(const THttpRequest& request) = 0;

 private:
  CHttpRequestParser parser_;
};

// The Date header's value for `secondsSince1970` (UTC): "Sun, 06 Nov 1994 08:49:37 GMT"
// with the hour as a plain number.
std::string httpDate(long long secondsSince1970);

}  // namespace velmora
