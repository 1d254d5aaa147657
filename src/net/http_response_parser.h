#pragma once
// Reads one HTTP/1.1 response from the bytes a connection delivers: the status line and
// headers, then a body of known length or in chunks. Pure over its input, so it can be
// fed any bytes.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace velmora {

class CHttpResponseParser final {
 public:
  enum class Result {
    NeedMore,     // nothing decided yet
    HeadersDone,  // the headers are complete (answered once, before any body)
    Body,         // body bytes were taken (takeBody)
    Complete,     // the whole response is in
    Error,        // the bytes are no response this parser reads
  };

  // Takes every byte given. After HeadersDone, feeding nothing goes on with the bytes
  // already given beyond the headers. Body bytes collect until takeBody.
  Result feed(std::string_view bytes);
  // The peer closed the connection: a body of known length ends with what arrived, any
  // other point is an error.
  Result closed();

  int statusCode() const { return status_; }
  // Lower-case names; a header given twice keeps its last value.
  const std::map<std::string, std::string>& headers() const { return headers_; }
  std::string header(const std::string& lowerName) const;
  // The body bytes taken since the last call.
  std::string takeBody();
  // Starts over for the next response.
  void reset() { *this = CHttpResponseParser(); }

 private:
  enum class Phase { Headers, Length, ChunkSize, ChunkData, ChunkEnd, Done, Failed };

  Result parseHeaders();
  // Moves what is pending of the current body part into the body; true when any was.
  bool takeRemaining();
  Result fail() {
    phase_ = Phase::Failed;
    return Result::Error;
  }

  Phase phase_ = Phase::Headers;
  std::string pending_;
  std::size_t searched_ = 0;
  int status_ = 0;
  std::map<std::string, std::string> headers_;
  uint64_t remaining_ = 0;
  std::string body_;
};

// The whole response in `bytes` (the connection closing after them): its status, headers
// and body; false on success. For tests and the fuzzer.
bool parseHttpResponse(std::string_view bytes, int& status, std::string& body);

}  // namespace velmora
