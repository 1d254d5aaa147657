/*
 * Parses HTTP/1.1 requests incrementally from one connection's bytes held in pending_. feed
 * appends bytes and looks for the blank line that ends the head. It passes the head to parseHead,
 * which fills request_ and reads content-length into bodyLength_. feed then waits until that many
 * bytes are pending, cuts them off as the body and returns to the Head phase, leaving any later
 * bytes for the next request. Every failure goes through fail, which records the status line and
 * leaves the parser in Failed for good.
 */
#include "net/http_request_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velmora {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isToken(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 32 && c < 127; });
}
}  // namespace

CHttpRequestParser::Result CHttpRequestParser::fail(const char* status) {
  phase_ = Phase::Failed;
  errorStatus_ = status;
  pending_.clear();
  return Result::Error;
}

CHttpRequestParser::Result CHttpRequestParser::parseHead(std::size_t end) {
  // Clears the previous request's headers and body, so nothing carries over between requests on
  // one connection.
  request_ = THttpRequest();
  // The view runs through the last header's CRLF, so every line in the loop below ends in CRLF. It
  // points into pending_ and must not be used after the erase below.
  const std::string_view head(pending_.data(), end + 2);
  std::size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  const std::size_t first = line.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos) return fail("400 Bad Request");
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  // More than two spaces leave a space in version, and two spaces together leave target empty;
  // either fails isToken, e.g. "GET / HTTP/1.1 x" answers 400.
  if (!isToken(method) || !isToken(target) || version.rfind("HTTP/1.", 0) != 0 ||
      !isToken(version)) {
    return fail("400 Bad Request");
  }
  if (method != "GET" && method != "POST") return fail("405 Method Not Allowed");
  request_.method = method;
  request_.target = target;
  request_.version = version;
  std::size_t start = lineEnd + 2;
  while (start < head.size()) {
    lineEnd = head.find("\r\n", start);
    const std::string_view header = head.substr(start, lineEnd - start);
    start = lineEnd + 2;
    const std::size_t colon = header.find(':');
    // Folded lines are obsolete and no client of this server sends them.
    if (colon == std::string_view::npos || colon == 0 || isBlank(header.front())) {
      return fail("400 Bad Request");
    }
    std::string name(header.substr(0, colon));
    if (!isToken(name)) return fail("400 Bad Request");
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string_view value = header.substr(colon + 1);
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
    // A repeated header keeps its last value.
    request_.headers[name] = std::string(value);
  }
  // This runs only after every view into the head has been copied into request_.
  pending_.erase(0, end + 4);
  searched_ = 0;
  // A body in chunks would need a length the server cannot cap before reading it.
  if (request_.headers.count("transfer-encoding") != 0) return fail("501 Not Implemented");
  bodyLength_ = 0;
  if (const auto length = request_.headers.find("content-length");
      length != request_.headers.end()) {
    const std::string& text = length->second;
    // from_chars takes digits only, so "-1", "+5" or " 5" answer 400, "12x" fails the end check,
    // and a number past size_t's range answers 413.
    const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), bodyLength_);
    if (error == std::errc::result_out_of_range) return fail("413 Payload Too Large");
    if (error != std::errc() || last != text.data() + text.size()) return fail("400 Bad Request");
    if (bodyLength_ > kMaxBodyBytes) return fail("413 Payload Too Large");
  }
  phase_ = Phase::Body;
  return Result::NeedMore;
}

CHttpRequestParser::Result CHttpRequestParser::feed(std::string_view bytes) {
  if (phase_ == Phase::Failed) return Result::Error;
  pending_.append(bytes);
  if (phase_ == Phase::Head) {
    // Starting three bytes before the previous search end finds a terminator split across feeds,
    // e.g. "\r\n\r" in one and "\n" in the next.
    const std::size_t from = searched_ > 3 ? searched_ - 3 : 0;
    const std::size_t end = pending_.find("\r\n\r\n", from);
    if (end == std::string::npos) {
      if (pending_.size() > kMaxHeaderBytes) return fail("431 Request Header Fields Too Large");
      searched_ = pending_.size();
      return Result::NeedMore;
    }
    // The terminator counts too, so a head is accepted only if it fits in kMaxHeaderBytes together
    // with its blank line.
    if (end + 4 > kMaxHeaderBytes) return fail("431 Request Header Fields Too Large");
    if (parseHead(end) == Result::Error) return Result::Error;
  }
  // Without content-length, bodyLength_ is 0 and the request completes at once.
  if (pending_.size() < bodyLength_) return Result::NeedMore;
  request_.body = pending_.substr(0, bodyLength_);
  pending_.erase(0, bodyLength_);
  // searched_ is already 0, so the next head is searched from the start of what is left.
  phase_ = Phase::Head;
  return Result::Request;
}

}  // namespace velmora
