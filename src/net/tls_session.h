#pragma once
// TLS over a connected non-blocking socket (OpenSSL), with the peer's certificate checked
// against the system's trusted authorities and the host name.

#include <memory>
#include <string>

namespace velmora {

class CTlsSession final {
 public:
  enum class Status { Done, Again, Closed, Failed };

  CTlsSession();
  ~CTlsSession();
  CTlsSession(const CTlsSession&) = delete;
  CTlsSession& operator=(const CTlsSession&) = delete;

  // Trusted authorities from this file instead of the system's (tests); process-wide.
  static void setAuthorityFile(const std::string& file);

  // Binds to the socket and names the host the certificate must be for. True on failure.
  bool begin(int socket, const std::string& host);
  Status handshake();
  // `done` bytes were written or read when Done.
  Status write(const char* bytes, std::size_t length, std::size_t& done);
  Status read(char* bytes, std::size_t length, std::size_t& done);
  // OpenSSL's error code of the last failure, for the error report.
  unsigned long lastError() const { return lastError_; }

 private:
  Status status(int result);

  struct Handle;
  std::unique_ptr<Handle> handle_;
  unsigned long lastError_ = 0;
};

}  // namespace velmora
