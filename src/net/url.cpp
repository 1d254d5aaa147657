/*
 * Splits an address text by cutting from the end: the fragment from the first '#', then the query
 * from the first '?', then the scheme through "://". A text without "://" becomes only a path. The
 * rest up to the next '/' is split into host and port, with bracketed IPv6 hosts handled on their
 * own. The path goes to the file-name base, which uses '/' as its separator.
 */
#include "net/url.h"

#include <algorithm>
#include <cctype>

namespace velmora {

CUrl::CUrl(const std::string& url) : CFileName({}, '/') {
  std::string rest = url;
  if (const std::size_t hash = rest.find('#'); hash != std::string::npos) {
    fragment_ = rest.substr(hash);
    rest.resize(hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string::npos) {
    query_ = rest.substr(question);
    rest.resize(question);
  }
  std::size_t start = 0;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string::npos) {
    scheme_ = rest.substr(0, scheme + 3);
    start = scheme + 3;
  } else {
    // Without a scheme the whole text is a path on the same host.
    setPath(rest);
    return;
  }
  const std::size_t slash = rest.find('/', start);
  const std::string authority =
      rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
  setPath(slash == std::string::npos ? std::string() : rest.substr(slash));
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) {
      host_ = authority.substr(1);
      return;
    }
    host_ = authority.substr(1, close - 1);
    // For "[::1]:8080" the host is "::1" and the port "8080"; text after ']' that does not start
    // with ':' is ignored.
    if (close + 1 < authority.size() && authority[close + 1] == ':') {
      port_ = authority.substr(close + 2);
    }
    return;
  }
  const std::size_t colon = authority.find(':');
  host_ = authority.substr(0, colon);
  if (colon != std::string::npos) port_ = authority.substr(colon + 1);
}

int CUrl::portNumber() const {
  // More than five characters cannot be at most 65535, and the digit check keeps std::stoi from
  // throwing on letters or accepting "12a" as 12. "65536" passes both checks and yields 0.
  if (port_.empty() || port_.size() > 5) return 0;
  if (!std::all_of(port_.begin(), port_.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return 0;
  }
  const int port = std::stoi(port_);
  return port <= 65535 ? port : 0;
}

bool CUrl::isHttps() const {
  std::string scheme = scheme_;
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "https://";
}

}  // namespace velmora
