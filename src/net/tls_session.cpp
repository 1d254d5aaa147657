/*
 * Wraps an OpenSSL client connection on a socket the caller has already connected. begin builds a
 * context and connection that verify the peer's certificate; handshake, write and read then each
 * make one non-blocking step and map OpenSSL's result to a Status. The trusted-authority file is
 * process-wide state guarded by a mutex and read once per begin. With no connection, the later
 * calls return Failed. Handle owns both OpenSSL objects.
 */
#include "net/tls_session.h"

#include <mutex>

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace velmora {

namespace {
// Function-local statics, so the mutex and the file name exist on first use whatever the order of
// static initialisation.
std::mutex& authorityMutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& authorityFile() {
  static std::string file;
  return file;
}

// The buffer is only scratch space, sized for the 16 bytes of an IPv6 address.
bool isAddressLiteral(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}
}  // namespace

struct CTlsSession::Handle {
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  ~Handle() {
    // The connection is freed before the context it was made from.
    if (ssl != nullptr) SSL_free(ssl);
    if (context != nullptr) SSL_CTX_free(context);
  }
};

CTlsSession::CTlsSession() : handle_(std::make_unique<Handle>()) {}
CTlsSession::~CTlsSession() = default;

void CTlsSession::setAuthorityFile(const std::string& file) {
  const std::lock_guard<std::mutex> lock(authorityMutex());
  authorityFile() = file;
}

bool CTlsSession::begin(int socket, const std::string& host) {
  handle_->context = SSL_CTX_new(TLS_client_method());
  if (handle_->context == nullptr) return true;
  SSL_CTX_set_min_proto_version(handle_->context, TLS1_2_VERSION);
  SSL_CTX_set_verify(handle_->context, SSL_VERIFY_PEER, nullptr);
  // A peer that closes without a closing alert ends the stream as a plain socket's does;
  // the response's own framing decides whether the body is whole.
  SSL_CTX_set_options(handle_->context, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // The send queue hands the rest of a buffer again after a partial write.
  SSL_CTX_set_mode(handle_->context,
                   SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Copied under the lock so that the lock is not held while the file is loaded.
  std::string authorities;
  {
    const std::lock_guard<std::mutex> lock(authorityMutex());
    authorities = authorityFile();
  }
  // An empty name means the system's default authorities; otherwise only the given file is
  // trusted.
  const int loaded = authorities.empty() ? SSL_CTX_set_default_verify_paths(handle_->context)
                                         : SSL_CTX_load_verify_locations(
                                               handle_->context, authorities.c_str(), nullptr);
  if (loaded != 1) return true;
  handle_->ssl = SSL_new(handle_->context);
  if (handle_->ssl == nullptr || SSL_set_fd(handle_->ssl, socket) != 1) return true;
  // An address literal is checked against the certificate's IP entries and is not sent as a server
  // name.
  if (isAddressLiteral(host)) {
    X509_VERIFY_PARAM* param = SSL_get0_param(handle_->ssl);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return true;
  } else {
    // The name goes to the server (it may host several) and is what the certificate is
    // checked for.
    if (SSL_set_tlsext_host_name(handle_->ssl, host.c_str()) != 1) return true;
    if (SSL_set1_host(handle_->ssl, host.c_str()) != 1) return true;
  }
  // Makes the later handshake run the client side.
  SSL_set_connect_state(handle_->ssl);
  return false;
}

CTlsSession::Status CTlsSession::status(int result) {
  // Wanting to read or write means the non-blocking socket must be polled and the call repeated; a
  // zero return is the peer's orderly close.
  switch (SSL_get_error(handle_->ssl, result)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      return Status::Again;
    case SSL_ERROR_ZERO_RETURN:
      return Status::Closed;
    default:
      lastError_ = ERR_get_error();
      // When OpenSSL's error queue is empty, the certificate check's result is reported instead.
      if (lastError_ == 0) lastError_ = SSL_get_verify_result(handle_->ssl);
      ERR_clear_error();
      return Status::Failed;
  }
}

CTlsSession::Status CTlsSession::handshake() {
  if (handle_->ssl == nullptr) return Status::Failed;
  // Cleared first so that SSL_get_error sees only this call's errors.
  ERR_clear_error();
  const int result = SSL_do_handshake(handle_->ssl);
  return result == 1 ? Status::Done : status(result);
}

CTlsSession::Status CTlsSession::write(const char* bytes, std::size_t length, std::size_t& done) {
  // Zeroed so that a caller sees 0 bytes on every status but Done.
  done = 0;
  if (handle_->ssl == nullptr) return Status::Failed;
  ERR_clear_error();
  const int result = SSL_write_ex(handle_->ssl, bytes, length, &done);
  return result == 1 ? Status::Done : status(result);
}

CTlsSession::Status CTlsSession::read(char* bytes, std::size_t length, std::size_t& done) {
  done = 0;
  if (handle_->ssl == nullptr) return Status::Failed;
  ERR_clear_error();
  const int result = SSL_read_ex(handle_->ssl, bytes, length, &done);
  return result == 1 ? Status::Done : status(result);
}

}  // namespace velmora
