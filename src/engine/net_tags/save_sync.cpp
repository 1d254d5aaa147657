/*
 * Synchronizes one save file with a server by modification time. An info request gives the
 * server's time. An older local file is then downloaded and replaced, a newer one is uploaded as a
 * multipart form, and equal times change nothing. Each request runs synchronously through fetch.
 * Every answer is an empty string on success, or else the server's NG text or a fixed engine
 * message in the charset.
 */
#include "engine/net_tags/save_sync.h"

#include <cstdint>
#include <ctime>
#include <thread>
#include <vector>

#include "file/file_functions.h"
#include "file/save_path.h"
#include "net/http_socket.h"
#include "net/mime_multipart.h"
#include "net/url.h"
#include "save/save_file_io.h"
#include "script/engine_text.h"
#include "variables/text_codecs.h"

namespace velmora {

namespace {
constexpr const char* kInfoRefused = "情報取得中にサーバが不正な応答を返しました";
constexpr const char* kConnectFailed = "サーバへの接続に失敗しました";
constexpr const char* kTransferFailed = "サーバとの通信中に問題が発生しました";
constexpr const char* kOpenFailed = "指定されたファイルが開けません";
constexpr const char* kUploadRefused = "アップロード中にサーバが不正な応答を返しました";

enum class Outcome { Done, ConnectFailed, TransferFailed };

struct TResponse {
  // TransferFailed is the default, so a timeout or a failed poll returns it unchanged.
  Outcome outcome = Outcome::TransferFailed;
  int status = 0;
  std::string body;
};

// One request to its end, 1 ms between polls.
TResponse fetch(const std::string& address, const std::string* body, const std::string& type,
                std::chrono::milliseconds timeout) {
  TResponse response;
  const CUrl url(address);
  CHttpSocket socket;
  socket.setServer(url.host(), static_cast<uint16_t>(url.portNumber()), url.isHttps());
  if (!type.empty()) socket.headers()["Content-Type"] = type;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // An empty host, or a true answer from request, counts as a connect failure.
  if (url.host().empty() || socket.request(url.target(), body)) {
    response.outcome = Outcome::ConnectFailed;
    return response;
  }
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) return response;
    // While bytes remain to send or the socket is not yet connected, step drives the socket.
    // Otherwise the response is polled.
    if (socket.pendingBytes() != 0 || !socket.connected()) {
      if (socket.step()) {
        // A failure at or before the connecting step is a connect failure, and any later one is a
        // transfer failure.
        if (socket.errorStep() <= CClientSocket::kStepConnecting) {
          response.outcome = Outcome::ConnectFailed;
        }
        return response;
      }
    } else {
      const CHttpSocket::Poll poll = socket.pollResponse();
      if (poll == CHttpSocket::Poll::Failed) return response;
      if (poll == CHttpSocket::Poll::Complete) {
        response.outcome = Outcome::Done;
        response.status = socket.statusCode();
        response.body = socket.body();
        return response;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::vector<std::string> splitFields(const std::string& text) {
  // ',' is never a trailing byte of a two-byte character in the engine charsets.
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // "OK,123" gives {"OK", "123"}, and "" gives {""}, so at least one field is always present.
    fields.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

int64_t parseSeconds(const std::string& text) {
  int64_t value = 0;
  for (const char c : text) {
    // Reads leading digits only and stops before overflow, so "17abc" gives 17 and "" gives 0.
    if (c < '0' || c > '9') break;
    if (value > (INT64_MAX - 9) / 10) break;
    value = value * 10 + (c - '0');
  }
  return value;
}
}  // namespace

std::string syncSaveFile(const TSaveSyncRequest& request, const std::string& saveFolder,
                         int charset, std::chrono::milliseconds timeout) {
  const std::string query = "appname=" + urlEncode(request.appName) +
                            "&id=" + urlEncode(request.id) + "&pass=" + urlEncode(request.pass) +
                            "&filename=" + urlEncode(request.file);
  const TResponse info = fetch(request.server + "?mode=info&" + query, nullptr, {}, timeout);
  const std::vector<std::string> fields = splitFields(info.body);
  // "NG,message" returns the server's message as it is.
  if (fields.size() >= 2 && fields[0] == "NG") return fields[1];
  // Any other answer is refused, including the empty body of a failed info request.
  if (fields.size() < 2 || fields[0] != "OK") return engineText(kInfoRefused, charset);
  const int64_t serverTime = parseSeconds(fields[1]);

  std::string enginePath;
  // A true answer from savePathFor is failure.
  if (savePathFor(saveFolder, request.file, charset, {}, enginePath)) {
    return engineText(kOpenFailed, charset);
  }
  const int64_t localTime = getFileUpdateTime(enginePath, nullptr, charset);
  if (localTime < serverTime) {
    const TResponse down = fetch(request.server + "?mode=down&" + query, nullptr, {}, timeout);
    if (down.outcome == Outcome::ConnectFailed) return engineText(kConnectFailed, charset);
    // The file is replaced only by a whole answer: a broken transfer or an error page
    // leaves the save as it was.
    if (down.outcome != Outcome::Done || down.status != 200) {
      return engineText(kTransferFailed, charset);
    }
    const std::vector<uint8_t> bytes(down.body.begin(), down.body.end());
    std::string error;
    if (writeSaveFileDurably(saveFolder, request.file, bytes, charset, error)) {
      return engineText(kTransferFailed, charset);
    }
    return {};
  }
  if (localTime > serverTime) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (readSaveFile(saveFolder, request.file, charset, bytes, error)) {
      return engineText(kOpenFailed, charset);
    }
    CMimeMultiPart body(static_cast<long long>(std::time(nullptr)));
    body.addText("mode", "up");
    body.addText("appname", request.appName);
    body.addText("id", request.id);
    body.addText("pass", request.pass);
    body.addText("filename", request.file);
    // Sends the local time so the server can record it with the file.
    body.addText("filetime", std::to_string(localTime));
    const std::size_t slash = request.file.find_last_of("\\/");
    // Only the last path component is sent as the file name, so "saves/a.dat" goes up as "a.dat".
    const std::string name =
        slash == std::string::npos ? request.file : request.file.substr(slash + 1);
    body.addFile("file", name, std::string(bytes.begin(), bytes.end()),
                 "\r\nContent-Type: application/octet-stream");
    const std::string text = body.body();
    const TResponse up = fetch(request.server, &text, body.contentType(), timeout);
    const std::vector<std::string> answer = splitFields(up.body);
    if (answer.size() >= 2 && answer[0] == "NG") return answer[1];
    // answer always has at least one element, because splitFields never returns an empty list.
    if (answer[0] == "OK") return {};
    return engineText(kUploadRefused, charset);
  }
  // Equal times need no transfer.
  return {};
}

}  // namespace velmora
