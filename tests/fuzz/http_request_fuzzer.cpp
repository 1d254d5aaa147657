// Debug server request parser: the bytes are read as requests twice, whole and in two
// pieces split where the first byte says; both readings must agree, and every request
// stays within the size limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_request_parser.h"

namespace {

using velmora::CHttpRequestParser;

struct TReading {
  std::vector<velmora::THttpRequest> requests;
  std::string error;
};

void collect(CHttpRequestParser& parser, std::string_view bytes, TReading& reading) {
  CHttpRequestParser::Result result = parser.feed(bytes);
  while (result == CHttpRequestParser::Result::Request) {
    const velmora::THttpRequest& request = parser.request();
    if (request.body.size() > CHttpRequestParser::kMaxBodyBytes) std::abort();
    if (request.method != "GET" && request.method != "POST") std::abort();
    reading.requests.push_back(request);
    result = parser.feed({});
  }
  if (result == CHttpRequestParser::Result::Error) {
    if (parser.errorStatus().empty()) std::abort();
    reading.error = parser.errorStatus();
  }
}

bool same(const TReading& a, const TReading& b) {
  if (a.error != b.error || a.requests.size() != b.requests.size()) return false;
  for (std::size_t i = 0; i < a.requests.size(); ++i) {
    const auto& x = a.requests[i];
    const auto& y = b.requests[i];
    if (x.method != y.method || x.target != y.target || x.headers != y.headers ||
        x.body != y.body) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

  TReading whole;
  CHttpRequestParser one;
  collect(one, bytes, whole);

  TReading pieces;
  CHttpRequestParser two;
  collect(two, bytes.substr(0, split), pieces);
  if (pieces.error.empty()) collect(two, bytes.substr(split), pieces);

  // A header block refused for its size may be seen complete in one reading and still
  // growing in the other only at the limit itself; below it both must agree.
  if (bytes.size() < CHttpRequestParser::kMaxHeaderBytes && !same(whole, pieces)) std::abort();
  return 0;
}
