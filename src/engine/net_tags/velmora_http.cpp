/*
 * Runs one scenario HTTP request at a time without blocking the frame. start records the tag
 * through the engine and opens a non-blocking socket to the URL's host, rewritten for NAT64 when
 * asked. It copies header_keyN/header_valueN pairs up to the first incomplete pair, then sends a
 * GET, or a POST whose body buildPost assembles. poll is called every frame to connect, send and
 * read the answer. Every outcome goes through deliver, which drops the socket, fills the tag's
 * variables and runs its handler.
 */
#include "engine/net_tags/velmora_http.h"

#include <cstdio>
#include <ctime>

#include "file/file_bytes.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "file/file.h"
#include "file/file_functions.h"
#include "net/http_socket.h"
#include "net/mime_multipart.h"
#include "net/nat64.h"
#include "net/url.h"
#include "script/engine_text.h"

namespace velmora {

namespace {
constexpr const char* kBadUrl = "ドメインが見つからないか、不正なURLです";
constexpr const char* kSendError = "サーバとの通信に失敗しました";
constexpr const char* kReceiveError = "サーバからの受信に失敗しました";
constexpr const char* kFileMissing = "%sパラメータで指定されたファイルが見つかりません。";
// Takes three %s: the keyN name, then valueN and fileN, in the order the call below passes them.
constexpr const char* kPairMissing =
    "%sパラメータに対応する %sパラメータまたは %sパラメータがありません。";
}  // namespace

CVelmoraHttp::CVelmoraHttp(CVelmora& engine, bool nat64) : engine_(engine), nat64_(nat64) {}

CVelmoraHttp::~CVelmoraHttp() = default;

// Walks key0, key1, ... and stops at the first missing keyN. A key with neither valueN nor fileN,
// or a file that cannot be opened, is logged and skipped without ending the walk. Both bodies are
// built side by side, and a single attached file makes the whole body multipart, text pairs
// included. Always returns false.
bool CVelmoraHttp::buildPost(const CScriptBlock& tag, std::string& body) {
  std::string urlencoded;
  CMimeMultiPart multipart(static_cast<long long>(std::time(nullptr)));
  bool withFiles = false;
  for (int n = 0;; ++n) {
    const std::string number = std::to_string(n);
    const std::string keyName = "key" + number;
    const auto key = tag.params.find(keyName);
    if (key == tag.params.end()) break;
    const std::string valueName = "value" + number;
    const std::string fileName = "file" + number;
    if (const auto value = tag.params.find(valueName); value != tag.params.end()) {
      // Keys and values go as the scenario wrote them.
      if (!urlencoded.empty()) urlencoded += '&';
      urlencoded += key->second + "=" + value->second;
      multipart.addText(key->second, value->second);
    } else if (const auto file = tag.params.find(fileName); file != tag.params.end()) {
      CFile plain;
      if (plain.open(file->second)) {
        engine_.logTagError(1, tag, kFileMissing, fileName.c_str());
        continue;
      }
      // Only the last path element is sent as the name: "img/a.png" and "img\a.png" both give
      // "a.png".
      const std::size_t slash = file->second.find_last_of("\\/");
      const std::string name =
          slash == std::string::npos ? file->second : file->second.substr(slash + 1);
      multipart.addFile(key->second, name, readWholeFile(plain));
      withFiles = true;
    } else {
      engine_.logTagError(1, tag, kPairMissing, keyName.c_str(), valueName.c_str(),
                          fileName.c_str());
    }
  }
  if (withFiles) {
    socket_->headers()["Content-Type"] = multipart.contentType();
    body = multipart.body();
  } else {
    socket_->headers()["Content-Type"] = "application/x-www-form-urlencoded";
    body = urlencoded;
  }
  return false;
}

bool CVelmoraHttp::start(const CScriptBlock& tag) {
  if (socket_) return true;
  // The record is taken before anything can fail, so a failure delivered below still has the tag's
  // variable names and handler.
  tag_ = engine_.handlerRecord(tag);
  const CUrl url(tagParam(tag, "url"));
  std::string host = url.host();
  if (nat64_) host = nat64Host(host);
  socket_ = std::make_unique<CHttpSocket>();
  socket_->setNonBlocking(true);
  socket_->setServer(host, static_cast<uint16_t>(url.portNumber()), url.isHttps());
  for (int n = 0;; ++n) {
    const std::string number = std::to_string(n);
    const auto key = tag.params.find("header_key" + number);
    const auto value = tag.params.find("header_value" + number);
    if (key == tag.params.end() || value == tag.params.end()) break;
    socket_->headers()[key->second] = value->second;
  }
  if (const std::string path = tagParam(tag, "filename"); !path.empty()) {
    std::FILE* file = nullptr;
    // A file that cannot be written fails the request when its body arrives.
    if (!createFileForWrite(path, &file, engine_.charset())) socket_->setDownloadFile(file);
  }
  std::string body;
  const bool post = tag.name == "httppost";
  if (post) buildPost(tag, body);
  // An empty host or a request that fails at once is delivered as kStartFailed; deliver drops the
  // socket, so running() is false again.
  if (host.empty() || socket_->request(url.target(), post ? &body : nullptr)) {
    deliverFailure(kStartFailed, kBadUrl);
  }
  return false;
}

void CVelmoraHttp::cancel() { socket_.reset(); }

bool CVelmoraHttp::poll() {
  if (!socket_) return true;
  // Until every request byte is out and the socket is connected, poll only steps the socket; a
  // step error is classified by where it happened.
  if (socket_->pendingBytes() != 0 || !socket_->connected()) {
    if (socket_->step()) {
      // Resolving the name and starting the connection are the start of the request.
      const int step = socket_->errorStep();
      const bool starting = step == CClientSocket::kStepResolve ||
                            step == CClientSocket::kStepSocket ||
                            step == CClientSocket::kStepConnect;
      deliverFailure(starting ? kStartFailed : kSendFailed, starting ? kBadUrl : kSendError);
      return true;
    }
    // Still connecting or sending: try again next frame.
    if (socket_->pendingBytes() != 0 || !socket_->connected()) return false;
  }
  switch (socket_->pollResponse()) {
    case CHttpSocket::Poll::Pending:
      return false;
    case CHttpSocket::Poll::Failed:
      deliverFailure(kReceiveFailed, kReceiveError);
      return true;
    case CHttpSocket::Poll::Complete:
    default:
      break;
  }
  // With no zero byte, find gives npos and the whole body is kept.
  const std::string body = socket_->body();
  // The body is text up to its first zero byte.
  deliver(socket_->statusCode(), body.substr(0, body.find('\0')));
  return true;
}

void CVelmoraHttp::deliverFailure(int32_t code, const char* utf8Message) {
  // The step and code are read before deliver resets the socket, and both are 0 without one. For
  // example, step 3 and code 111 give " (3,111)"; 32 bytes hold two ints of any size.
  char pair[32];
  std::snprintf(pair, sizeof(pair), " (%d,%d)", socket_ ? socket_->errorStep() : 0,
                socket_ ? socket_->errorCode() : 0);
  deliver(code, engineText(utf8Message, engine_.charset()) + pair);
}

void CVelmoraHttp::deliver(int32_t code, const std::string& text) {
  // The socket is dropped and the record moved out before the handler runs. A handler that starts
  // another request is then not refused by start, and its new record is not overwritten here.
  socket_.reset();
  const std::string codeName = tagParam(tag_, "varname_code");
  const std::string dataName = tagParam(tag_, "varname_data");
  if (!codeName.empty()) engine_.variables().setInt(codeName, code);
  if (!dataName.empty()) engine_.variables().setString(dataName, text);
  const CScriptBlock record = std::move(tag_);
  tag_ = CScriptBlock();
  engine_.runHandler(record);
}

}  // namespace velmora
