// HTTPS against a TLS server on 127.0.0.1 with a certificate made here: refused while the
// certificate is not trusted or names another address, read once it is trusted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "net/http_socket.h"
#include "net/loopback_server.h"
#include "net/tls_session.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

// A self-signed certificate for one IP address, with its key.
struct TCertificate {
  // Both pointers are owned and freed in the destructor.
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  // Builds a P-256 key and a version 3 certificate valid from an hour before now to an hour after,
  // whose only subjectAltName entry is the given IP address.
  explicit TCertificate(const char* address) {
    key = EVP_EC_gen("P-256");
    certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("velmora test"), -1, -1, 0);
    // Issuer equals subject, so the certificate is self-issued.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Both issuer and subject of the extension context are this certificate.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const std::string alternative = std::string("IP:") + address;
    X509_EXTENSION* extension =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, alternative.c_str());
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    // Signed with its own key, so only a client trusting this exact certificate accepts it.
    X509_sign(certificate, key, EVP_sha256());
  }
  ~TCertificate() {
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
  // Writes only the certificate, not the key, as PEM for use as a trust file.
  void write(const std::string& file) const {
    std::FILE* out = std::fopen(file.c_str(), "w");
    PEM_write_X509(out, certificate);
    std::fclose(out);
  }
};

// Answers one request per connection over TLS with "secure".
class TlsServer final {
 public:
  explicit TlsServer(const TCertificate& certificate) {
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context_, certificate.certificate);
    SSL_CTX_use_PrivateKey(context_, certificate.key);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 4);
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int client = ::accept(listener_, nullptr, nullptr);
        // stop_ is checked only after accept returns, which is why the destructor connects once to
        // wake the thread.
        if (client < 0 || stop_) {
          if (client >= 0) ::close(client);
          return;
        }
        SSL* ssl = SSL_new(context_);
        SSL_set_fd(ssl, client);
        // A failed handshake, such as the client rejecting the certificate, just closes the
        // connection.
        if (SSL_accept(ssl) == 1) {
          char buffer[4096];
          // A single read whose content is ignored; the answer is fixed.
          SSL_read(ssl, buffer, sizeof(buffer));
          const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecure";
          SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
          SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(client);
      }
    });
  }
  ~TlsServer() {
    stop_ = true;
    // Wakes the accepting thread.
    const int wake = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(wake, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    thread_.join();
    ::close(wake);
    ::close(listener_);
    SSL_CTX_free(context_);
  }
  uint16_t port() const { return port_; }

 private:
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A true return from request() counts as failure, as with step() in finishRequest.
CHttpSocket::Poll fetch(CHttpSocket& socket) {
  if (socket.request("/", nullptr)) return CHttpSocket::Poll::Failed;
  return test::finishRequest(socket);
}

TEST(TlsTest, CertificatesAreChecked) {
  test::TempFolder folder;
  const TCertificate right("127.0.0.1");
  const TCertificate wrong("10.0.0.1");
  right.write((folder / "right.pem").string());
  wrong.write((folder / "wrong.pem").string());
  const struct {
    const char* name;
    const TCertificate* served;
    std::string trusted;  // empty: the system's authorities
    bool read;
  } cases[] = {
      {"unknown issuer", &right, "", false},
      {"trusted", &right, (folder / "right.pem").string(), true},
      {"another address", &wrong, (folder / "wrong.pem").string(), false},
  };
  for (const auto& c : cases) {
    TlsServer server(*c.served);
    // The authority file is set globally, before the socket is created, so each case must set it
    // again.
    CTlsSession::setAuthorityFile(c.trusted);
    CHttpSocket socket;
    socket.setServer("127.0.0.1", server.port(), true);
    const CHttpSocket::Poll poll = fetch(socket);
    if (c.read) {
      ASSERT_EQ(poll, CHttpSocket::Poll::Complete) << c.name;
      EXPECT_EQ(socket.body(), "secure") << c.name;
    } else {
      EXPECT_EQ(poll, CHttpSocket::Poll::Failed) << c.name;
      // Each rejected certificate is expected to fail at the handshake step.
      EXPECT_EQ(socket.errorStep(), CClientSocket::kStepHandshake) << c.name;
    }
  }
  // Resets the global setting so later tests use the system's authorities.
  CTlsSession::setAuthorityFile({});
}

}  // namespace
}  // namespace velmora
