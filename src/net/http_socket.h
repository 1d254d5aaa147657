#pragma once
// HTTP/1.1 requests over a client socket: GET and POST with the program's user agent,
// redirects followed for GET, bodies of known length or in chunks, kept in memory or
// written to a file.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "net/client_socket.h"
#include "net/http_response_parser.h"

namespace velmora {

class CHttpSocket final : public CClientSocket {
 public:
  static constexpr const char* kDefaultUserAgent = "CHttpSocket/1.0 (Windows) Velmora Framework";
  // A longer chain of redirects is taken for a loop.
  static constexpr int kMaxRedirects = 20;
  enum class Poll { Pending, Complete, Failed };

  CHttpSocket();
  ~CHttpSocket() override;

  // Port 0 means 80 (443 for TLS).
  void setServer(const std::string& host, uint16_t port, bool tls);
  std::map<std::string, std::string>& headers() { return headers_; }
  void setUserAgent(std::string agent) { userAgent_ = std::move(agent); }
  // The body goes to this open file (closed when the response is complete or the socket
  // goes) instead of memory.
  void setDownloadFile(std::FILE* file);

  // Queues a GET (no body) or a POST and sends what the socket takes. True on failure.
  bool request(const std::string& target, const std::string* body);
  // Reads what arrived; Complete when the whole response is in (statusCode and body).
  Poll pollResponse();
  int statusCode() const { return status_; }
  // The body kept in memory; empty for a download.
  const std::string& body() const { return body_; }
  // The length of the body (the file's size for a download).
  uint64_t bodyLength() const { return bodyLength_; }

 private:
  bool followRedirect(const std::string& location);
  bool writeBody(const std::string& piece);
  void closeDownload();

  std::map<std::string, std::string> headers_;
  std::string userAgent_ = kDefaultUserAgent;
  bool posting_ = false;
  int redirects_ = 0;
  CHttpResponseParser parser_;
  int status_ = 0;
  std::vector<std::string> pieces_;
  std::string body_;
  uint64_t bodyLength_ = 0;
  std::FILE* download_ = nullptr;
};

}  // namespace velmora
