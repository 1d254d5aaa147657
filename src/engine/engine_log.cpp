/*
 * Formats and routes log lines. write converts each format once per charset through localFormat,
 * prints into a fixed buffer, lets the filter consume the line, and hands the rest to emit. emit
 * either gathers the line for the debug server in mode 2 or converts it to UTF-8 and sends it to
 * the sink or standard error.
 */
#include "engine/engine_log.h"

#include <cstdio>

#include "file/encoding.h"
#include "file/process_state.h"
#include "script/engine_text.h"

namespace velmora {

const std::string& CEngineLog::localFormat(const char* utf8Format) {
  // A charset change drops every cached conversion made for the old charset.
  if (formatsCharset_ != charset_) {
    formats_.clear();
    formatsCharset_ = charset_;
  }
  // The key is the literal's address, so the same text at two addresses is converted twice.
  auto found = formats_.find(utf8Format);
  if (found == formats_.end()) {
    found = formats_.emplace(utf8Format, engineText(utf8Format, charset_)).first;
  }
  return found->second;
}

void CEngineLog::write(int level, const std::string& prefix, const char* utf8Format, va_list args) {
  if (!enabled(level)) return;
  const std::string& format = localFormat(utf8Format);
  const int written = std::vsnprintf(buffer_.data(), buffer_.size(), format.c_str(), args);
  std::string line = prefix;
  if (written > 0) {
    // vsnprintf reports the full length even when it cut the text; capping at size minus one keeps
    // only the bytes written, e.g. a 20000-byte message appends 10239.
    const std::size_t length = std::min(static_cast<std::size_t>(written), buffer_.size() - 1);
    line.append(buffer_.data(), length);
  }
  // The log filter may itself log; its own failure must not recurse into it again.
  if (filter_ && !filtering_) {
    std::string error;
    // While the flag is set, a line logged from inside the filter skips it and goes straight to
    // emit.
    filtering_ = true;
    const bool consumed = filter_(line, error);
    filtering_ = false;
    if (!error.empty()) {
      std::string message = "[Lua] LogFilter: " + error;
      // The error line itself bypasses the filter and needs level 1 to be emitted.
      if (enabled(1)) emit(message);
    }
    if (consumed) return;
  }
  emit(line);
}

void CEngineLog::emit(const std::string& line) {
  // Mode 2 keeps the line in the engine charset, without conversion.
  if (mode_ == 2) {
    pending_ += line;
    pending_ += '\n';
    return;
  }
  std::string text;
  switch (charset_) {
    case kCharsetSjis:
      text = sjisToUtf8(line);
      break;
    case kCharsetEucJp:
      text = convertCode(line, kCodeEucJp, kCodeUtf8);
      break;
    default:
      text = line;
      break;
  }
  text += '\n';
  if (sink_) {
    sink_(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
}

std::string CEngineLog::takePendingOutput() {
  std::string out;
  // The swap leaves pending_ empty, so each piece of text is handed out once.
  out.swap(pending_);
  return out;
}

}  // namespace velmora
