/*
 * Drives HTTP exchanges over the inherited client socket. request writes the request text and
 * queues it. pollResponse is then called repeatedly to receive bytes, feed them to parser_, follow
 * GET redirects and pass body bytes to writeBody. writeBody either writes them to the open
 * download file or keeps them in pieces_ until the response completes. request resets the
 * per-exchange state, and a true bool result means failure throughout.
 */
#include "net/http_socket.h"

#include <algorithm>
#include <cctype>

#include "net/url.h"

namespace velmora {

namespace {
uint16_t defaultPort(bool tls) { return tls ? 443 : 80; }
}  // namespace

CHttpSocket::CHttpSocket() = default;

CHttpSocket::~CHttpSocket() { closeDownload(); }

void CHttpSocket::setServer(const std::string& host, uint16_t port, bool tls) {
  setTls(tls);
  setHost(host, port == 0 ? defaultPort(tls) : port);
}

void CHttpSocket::setDownloadFile(std::FILE* file) {
  closeDownload();
  download_ = file;
}

void CHttpSocket::closeDownload() {
  if (download_ != nullptr) std::fclose(download_);
  download_ = nullptr;
}

bool CHttpSocket::request(const std::string& target, const std::string* body) {
  std::string text = body != nullptr ? "POST " : "GET ";
  // A target without a leading slash gets one, so "" becomes "/".
  if (target.empty() || target.front() != '/') text += '/';
  text += target;
  // The Host line never carries the port; an IPv6 address needs its brackets there.
  const std::string hostLine = host().find(':') != std::string::npos ? "[" + host() + "]" : host();
  text += " HTTP/1.1\r\nHost: " + hostLine + "\r\nUser-Agent: " + userAgent_ +
          "\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n";
  // Only a POST sends Content-Length; a GET has no bytes after the blank line.
  if (body != nullptr) text += "Content-Length: " + std::to_string(body->size()) + "\r\n";
  for (const auto& [name, value] : headers_) text += name + ": " + value + "\r\n";
  text += "\r\n";
  if (body != nullptr) text += *body;
  // posting_ keeps pollResponse from following redirects for a POST, since followRedirect always
  // reissues a GET without a body.
  posting_ = body != nullptr;
  parser_.reset();
  pieces_.clear();
  body_.clear();
  queue(std::move(text));
  return step();
}

bool CHttpSocket::followRedirect(const std::string& location) {
  // redirects_ is only increased here, so the twenty-first redirect fails without sending
  // anything.
  if (++redirects_ > kMaxRedirects) return true;
  const CUrl url(location);
  std::string target = url.target();
  if (url.scheme().empty()) {
    // A location without a host stays on this one.
    disconnect();
  } else {
    const bool tls = url.isHttps();
    setServer(url.host(), static_cast<uint16_t>(url.portNumber()), tls);
  }
  // request resets parser_, dropping any part of the redirect response's body that had arrived.
  return request(target, nullptr);
}

bool CHttpSocket::writeBody(const std::string& piece) {
  if (piece.empty()) return false;
  bodyLength_ += piece.size();
  // A short write counts as failure; the bytes are already counted in bodyLength_.
  if (download_ != nullptr)
    return std::fwrite(piece.data(), 1, piece.size(), download_) != piece.size();
  pieces_.push_back(piece);
  return false;
}

CHttpSocket::Poll CHttpSocket::pollResponse() {
  if (pendingBytes() != 0) {
    // A redirect's request is still being sent.
    return step() ? Poll::Failed : Poll::Pending;
  }
  std::string bytes;
  CHttpResponseParser::Result result;
  switch (receive(bytes)) {
    case Receive::Nothing:
      return Poll::Pending;
    case Receive::Failed:
      return Poll::Failed;
    case Receive::Closed:
      result = parser_.closed();
      break;
    case Receive::Data:
    default:
      result = parser_.feed(bytes);
      break;
  }
  // The redirect check runs before any body byte is taken, so a followed 301, 302 or 303 never
  // writes to the file or pieces_.
  if (result == CHttpResponseParser::Result::HeadersDone) {
    const int status = parser_.statusCode();
    const std::string location = parser_.header("location");
    if ((status == 301 || status == 302 || status == 303) && !location.empty() && !posting_) {
      return followRedirect(location) ? Poll::Failed : Poll::Pending;
    }
    bodyLength_ = 0;
    // The empty feed reads body bytes that arrived along with the headers.
    result = parser_.feed({});
  }
  if (writeBody(parser_.takeBody())) return Poll::Failed;
  if (result == CHttpResponseParser::Result::Error) return Poll::Failed;
  if (result != CHttpResponseParser::Result::Complete) return Poll::Pending;
  status_ = parser_.statusCode();
  if (download_ != nullptr) {
    closeDownload();
  } else {
    body_.clear();
    // Reserving the summed length joins the pieces with one allocation.
    body_.reserve(bodyLength_);
    for (const std::string& piece : pieces_) body_ += piece;
    pieces_.clear();
  }
  std::string connection = parser_.header("connection");
  std::transform(connection.begin(), connection.end(), connection.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Case is ignored, so "Close" also ends the connection after this response.
  if (connection == "close") disconnect();
  parser_.reset();
  return Poll::Complete;
}

}  // namespace velmora
