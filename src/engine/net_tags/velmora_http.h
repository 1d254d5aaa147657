#pragma once
// The httpget and httppost requests of one engine: at most one runs at a time, polled
// from the frame while the interpreter waits in the network state; its status and body
// go into the tag's variables and its handler runs.

#include <cstdint>
#include <memory>
#include <string>

#include "script/script_block.h"

namespace velmora {

class CHttpSocket;
class CVelmora;

class CVelmoraHttp final {
 public:
  // Delivered codes of requests that got no answer.
  static constexpr int32_t kStartFailed = -1;
  static constexpr int32_t kSendFailed = -2;
  static constexpr int32_t kReceiveFailed = -3;

  // `nat64` writes IPv4 literals into the NAT64 prefix (an IPv6-only network).
  CVelmoraHttp(CVelmora& engine, bool nat64);
  ~CVelmoraHttp();
  CVelmoraHttp(const CVelmoraHttp&) = delete;
  CVelmoraHttp& operator=(const CVelmoraHttp&) = delete;

  // Builds and sends the tag's request; true (and nothing done) while one is running.
  bool start(const CScriptBlock& tag);
  // True when no request runs; otherwise advances it and delivers its result when done.
  bool poll();
  // Drops the running request without delivering anything.
  void cancel();
  bool running() const { return socket_ != nullptr; }

 private:
  bool buildPost(const CScriptBlock& tag, std::string& body);
  void deliver(int32_t code, const std::string& text);
  void deliverFailure(int32_t code, const char* utf8Message);

  CVelmora& engine_;
  bool nat64_;
  std::unique_ptr<CHttpSocket> socket_;
  CScriptBlock tag_;
};

}  // namespace velmora
