/*
 * Parses one HTTP/1.1 response in phases. feed gathers bytes until the blank line, then
 * parseHeaders reads the status code and headers. It picks the Length phase from content-length,
 * or the chunk phases for chunked transfer-encoding. Later feeds move body bytes from pending_
 * into body_ through takeRemaining, the caller drains body_ with takeBody, and closed handles the
 * peer hanging up. Done and Failed stay until reset.
 */
#include "net/http_response_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velmora {

namespace {
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A chunk-size line: hexadecimal digits, optionally followed by an extension after ';'.
bool parseChunkSize(std::string_view line, uint64_t& size) {
  // find returns npos when there is no ';', so min clamps the end to the whole line; e.g.
  // "1a;name=v" keeps "1a", which reads as 26.
  const std::size_t end = std::min(line.find(';'), line.size());
  std::string_view digits = line.substr(0, end);
  while (!digits.empty() && isBlank(digits.back())) digits.remove_suffix(1);
  // At most 15 hex digits keep the value below 16^15, so from_chars cannot overflow uint64_t.
  // Leading blanks are not trimmed and fail the parse.
  if (digits.empty() || digits.size() > 15) return false;
  const auto [last, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
  return error == std::errc() && last == digits.data() + digits.size();
}
}  // namespace

std::string CHttpResponseParser::header(const std::string& lowerName) const {
  const auto found = headers_.find(lowerName);
  // An absent header gives an empty string, the same as an empty value.
  return found == headers_.end() ? std::string() : found->second;
}

std::string CHttpResponseParser::takeBody() {
  std::string out;
  // Swapping hands over the gathered bytes without copying them and leaves body_ empty.
  out.swap(body_);
  return out;
}

bool CHttpResponseParser::takeRemaining() {
  // E.g. remaining_ 10 with 4 pending bytes takes 4 and leaves 6. The cast cannot truncate, since
  // the result is at most pending_.size().
  const std::size_t take =
      static_cast<std::size_t>(std::min<uint64_t>(remaining_, pending_.size()));
  body_.append(pending_, 0, take);
  pending_.erase(0, take);
  remaining_ -= take;
  return take != 0;
}

CHttpResponseParser::Result CHttpResponseParser::parseHeaders() {
  // Only called after feed found the blank line, so end is never npos.
  const std::size_t end = pending_.find("\r\n\r\n");
  std::string_view text(pending_.data(), end + 2);
  std::size_t lineEnd = text.find("\r\n");
  const std::string_view statusLine = text.substr(0, lineEnd);
  const std::size_t space = statusLine.find(' ');
  if (space == std::string_view::npos) return fail();
  // From "HTTP/1.1 200 OK" this keeps "200". The code must begin with a digit and not be negative,
  // and the reason phrase is ignored.
  std::string_view code = statusLine.substr(space + 1);
  code = code.substr(0, std::min(code.find(' '), code.size()));
  const auto [last, error] = std::from_chars(code.data(), code.data() + code.size(), status_);
  if (error != std::errc() || last == code.data() || status_ < 0) return fail();
  std::string* previous = nullptr;
  std::size_t start = lineEnd + 2;
  while (start < text.size()) {
    lineEnd = text.find("\r\n", start);
    const std::string_view line = text.substr(start, lineEnd - start);
    start = lineEnd + 2;
    // No line here is empty, because the first blank line ends the view.
    if (isBlank(line.front())) {
      // A folded line continues the value before it.
      if (previous == nullptr) return fail();
      std::size_t skip = 0;
      while (skip < line.size() && isBlank(line[skip])) ++skip;
      *previous += ' ';
      previous->append(line.substr(skip));
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return fail();
    std::size_t value = colon + 1;
    while (value < line.size() && isBlank(line[value])) ++value;
    // Pointers to map values stay valid across later inserts, so previous can extend this header
    // if a folded line follows. Only leading blanks are stripped from the value.
    previous = &(headers_[lower(line.substr(0, colon))] = std::string(line.substr(value)));
  }
  pending_.erase(0, end + 4);
  // content-length wins when transfer-encoding is also present, and a response with neither header
  // fails here.
  if (headers_.count("content-length") != 0) {
    const std::string& length = headers_["content-length"];
    const auto [lengthEnd, lengthError] =
        std::from_chars(length.data(), length.data() + length.size(), remaining_);
    if (lengthError != std::errc() || lengthEnd != length.data() + length.size()) return fail();
    // A zero length finishes the response without further feeds.
    phase_ = remaining_ == 0 ? Phase::Done : Phase::Length;
  } else if (lower(header("transfer-encoding")) == "chunked") {
    phase_ = Phase::ChunkSize;
  } else {
    return fail();
  }
  return Result::HeadersDone;
}

CHttpResponseParser::Result CHttpResponseParser::feed(std::string_view bytes) {
  if (phase_ == Phase::Failed) return Result::Error;
  // Bytes fed after completion are not kept.
  if (phase_ == Phase::Done) return Result::Complete;
  if (phase_ == Phase::Headers) {
    pending_.append(bytes);
    // Only the bytes around the new ones can complete the blank line.
    const std::size_t from = searched_ > 3 ? searched_ - 3 : 0;
    if (pending_.find("\r\n\r\n", from) == std::string::npos) {
      searched_ = pending_.size();
      return Result::NeedMore;
    }
    // Body bytes that came with the headers stay pending and are read on the next feed, which may
    // be empty.
    return parseHeaders();
  }
  pending_.append(bytes);
  // took records whether any body bytes moved during this call, so a call that ends up waiting
  // still reports Body when it delivered some.
  bool took = false;
  // Loops so one feed can pass through several chunks: each size line, its data and its CRLF in
  // turn.
  for (;;) {
    switch (phase_) {
      case Phase::Length: {
        took = takeRemaining() || took;
        if (remaining_ == 0) {
          phase_ = Phase::Done;
          return Result::Complete;
        }
        return took ? Result::Body : Result::NeedMore;
      }
      case Phase::ChunkSize: {
        const std::size_t end = pending_.find("\r\n");
        if (end == std::string::npos) {
          // A size line never needs more than a few bytes; anything longer is not one.
          if (pending_.size() > 1024) return fail();
          return took ? Result::Body : Result::NeedMore;
        }
        if (!parseChunkSize(std::string_view(pending_).substr(0, end), remaining_)) {
          return fail();
        }
        pending_.erase(0, end + 2);
        // The size-0 line ends the response at once; nothing after it is read.
        if (remaining_ == 0) {
          phase_ = Phase::Done;
          return Result::Complete;
        }
        phase_ = Phase::ChunkData;
        break;
      }
      case Phase::ChunkData: {
        took = takeRemaining() || took;
        if (remaining_ != 0) return took ? Result::Body : Result::NeedMore;
        phase_ = Phase::ChunkEnd;
        break;
      }
      case Phase::ChunkEnd:
        if (pending_.size() < 2) return took ? Result::Body : Result::NeedMore;
        // Each chunk's data must be followed by exactly CRLF before the next size line.
        if (pending_.compare(0, 2, "\r\n") != 0) return fail();
        pending_.erase(0, 2);
        phase_ = Phase::ChunkSize;
        break;
      // Headers, Done and Failed are returned for before the loop, and each case above either
      // returns or moves to another loop phase.
      default:
        return fail();
    }
  }
}

CHttpResponseParser::Result CHttpResponseParser::closed() {
  if (phase_ == Phase::Done) return Result::Complete;
  // A known-length body ends with whatever arrived, even fewer bytes than content-length; a close
  // during headers or chunks fails.
  if (phase_ == Phase::Length) {
    phase_ = Phase::Done;
    return Result::Complete;
  }
  return fail();
}

// E.g. "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab": the first feed gives HeadersDone, the
// empty feed takes "ab", and closed completes the short body. That yields status 200, body "ab"
// and a false result.
bool parseHttpResponse(std::string_view bytes, int& status, std::string& body) {
  CHttpResponseParser parser;
  body.clear();
  CHttpResponseParser::Result result = parser.feed(bytes);
  if (result == CHttpResponseParser::Result::HeadersDone) result = parser.feed({});
  body = parser.takeBody();
  // On Error, status keeps whatever the caller passed in.
  if (result == CHttpResponseParser::Result::Error) return true;
  if (result != CHttpResponseParser::Result::Complete) {
    result = parser.closed();
    body += parser.takeBody();
  }
  status = parser.statusCode();
  return result != CHttpResponseParser::Result::Complete;
}

}  // namespace velmora
