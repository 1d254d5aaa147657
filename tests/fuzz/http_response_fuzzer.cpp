// HTTP client response parser: the bytes are read as one response whole and a byte at a
// time; both readings must give the same status, body and verdict.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/http_response_parser.h"

namespace {

using velmora::CHttpResponseParser;

struct TReading {
  bool failed = false;
  int status = 0;
  std::string body;
};

TReading byteByByte(std::string_view bytes) {
  CHttpResponseParser parser;
  TReading reading;
  CHttpResponseParser::Result result = CHttpResponseParser::Result::NeedMore;
  for (const char c : bytes) {
    result = parser.feed(std::string_view(&c, 1));
    if (result == CHttpResponseParser::Result::HeadersDone) result = parser.feed({});
    reading.body += parser.takeBody();
    if (result == CHttpResponseParser::Result::Error ||
        result == CHttpResponseParser::Result::Complete) {
      break;
    }
  }
  if (result != CHttpResponseParser::Result::Complete &&
      result != CHttpResponseParser::Result::Error) {
    result = parser.closed();
    reading.body += parser.takeBody();
  }
  reading.failed = result != CHttpResponseParser::Result::Complete;
  reading.status = parser.statusCode();
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Byte-at-a-time reading is quadratic in the header block; large inputs add nothing.
  if (size > 65536) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TReading whole;
  whole.failed = velmora::parseHttpResponse(bytes, whole.status, whole.body);
  const TReading single = byteByByte(bytes);
  if (whole.failed != single.failed) std::abort();
  if (!whole.failed && (whole.status != single.status || whole.body != single.body)) std::abort();
  if (whole.body.size() > bytes.size()) std::abort();
  return 0;
}
