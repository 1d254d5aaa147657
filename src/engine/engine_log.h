#pragma once
// The engine log: lines gated by debug mode and level, formatted in the engine charset
// into a bounded buffer, then filtered and written to a text sink.

#include <array>
#include <cstdarg>
#include <functional>
#include <string>
#include <unordered_map>

namespace velmora {

class CEngineLog final {
 public:
  // The finished line (with its line feed), converted to UTF-8 for the reader.
  using Sink = std::function<void(const std::string& utf8Line)>;
  // Sees the line in the engine charset; true consumes it. A failure sets `error`.
  using Filter = std::function<bool(const std::string& line, std::string& error)>;

  // Longer messages are cut to this many bytes (terminating zero included).
  static constexpr std::size_t kBufferSize = 10240;

  void setDebug(int mode, int level) {
    mode_ = mode;
    level_ = level;
  }
  int debugMode() const { return mode_; }
  int debugLevel() const { return level_; }
  bool enabled(int level) const { return mode_ != 0 && level_ >= level; }

  void setCharset(int charset) { charset_ = charset; }
  // Without a sink, debug mode 1 writes to standard error.
  void setSink(Sink sink) { sink_ = std::move(sink); }
  void setFilter(Filter filter) { filter_ = std::move(filter); }

  // Writes `prefix` followed by the formatted message when `level` passes. The format is
  // UTF-8 text of the engine; its arguments are already in the engine charset.
  void write(int level, const std::string& prefix, const char* utf8Format, va_list args);

  // Text gathered for the debug server (debug mode 2); taken by the debug server.
  std::string takePendingOutput();

 private:
  const std::string& localFormat(const char* utf8Format);
  void emit(const std::string& line);

  int mode_ = 0;
  int level_ = 0;
  int charset_ = 2;
  Sink sink_;
  Filter filter_;
  std::string pending_;
  bool filtering_ = false;
  std::array<char, kBufferSize> buffer_{};
  // Formats converted to the engine charset, keyed by the literal's address.
  std::unordered_map<const char*, std::string> formats_;
  int formatsCharset_ = -1;
};

}  // namespace velmora
