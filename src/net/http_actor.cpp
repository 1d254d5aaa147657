/*
 * onReceive feeds bytes to the request parser and passes each complete request to a handler by
 * method. respond builds the status line and headers around a body and queues them. httpDate
 * formats the Date value from whole seconds since 1970.
 */
#include "net/http_actor.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

namespace velmora {

std::string httpDate(long long secondsSince1970) {
  using namespace std::chrono;
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const sys_seconds time{seconds{secondsSince1970}};
  // Flooring to days also works before 1970, where plain division would round toward zero.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const weekday week{day};
  const hh_mm_ss clock{time - day};
  char text[64];
  // c_encoding counts Sunday as 0, matching kDays. For 0 seconds the text is "Thu, 01 Jan 1970
  // 0:00:00 GMT", with the hour unpadded.
  std::snprintf(text, sizeof(text), "%s, %02u %s %d %d:%02d:%02d GMT", kDays[week.c_encoding()],
                static_cast<unsigned>(date.day()), kMonths[static_cast<unsigned>(date.month()) - 1],
                static_cast<int>(date.year()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

bool CHttpActor::onReceive(const char* bytes, std::size_t length) {
  CHttpRequestParser::Result result = parser_.feed(std::string_view(bytes, length));
  while (result == CHttpRequestParser::Result::Request) {
    const THttpRequest& request = parser_.request();
    // Every method other than POST, including HEAD and PUT, goes to handleGet.
    if (request.method == "POST") {
      handlePost(request);
    } else {
      handleGet(request);
    }
    if (closing()) return true;
    // An empty feed takes a further request that is already buffered, so pipelined requests that
    // arrive in one chunk are each answered.
    result = parser_.feed({});
  }
  if (result == CHttpRequestParser::Result::Error) {
    // The status text doubles as the body, and keepAlive false marks the actor to close once it is
    // sent.
    respondPlain(parser_.errorStatus(), parser_.errorStatus(), false);
    return true;
  }
  return false;
}

void CHttpActor::respond(const std::string& status, const std::string& body, bool keepAlive,
                         const Headers& headers) {
  std::string headerText;
  bool typed = false;
  for (const auto& [name, value] : headers) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Header names are compared without regard to case, so a caller's "content-type" suppresses
    // the text/html default.
    typed = typed || lower == "content-type";
    headerText += name + ": " + value + "\r\n";
  }
  if (!typed) headerText += "Content-Type: text/html\r\n";
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // Content-Length is the body's byte count; the caller's headers follow it.
  std::string text = "HTTP/1.1 " + status + "\r\nDate: " + httpDate(now) +
                     "\r\nConnection: " + (keepAlive ? "Keep-Alive" : "close") +
                     "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headerText +
                     "\r\n";
  text += body;
  queue(std::move(text));
  if (!keepAlive) closeAfterSending();
}

void CHttpActor::respondOk(const std::string& body) { respond("200 OK", body, true, {}); }

}  // namespace velmora
