#pragma once
// The channel to an external debugger: a local stream socket the debugger listens on in
// the user's runtime folder, which only that user can reach. Each message is a 32-bit
// byte count and the bytes; the debugger answers each with a message of the same form
// before the next is sent. Without a debugger the channel is invalid and drops
// everything silently.

#include <cstdint>
#include <deque>
#include <string>

namespace velmora {

class CProcessCommunication {
 public:
  static constexpr const char* kSocketName = "Velmora_Debug.sock";
  // A longer answer is no answer of a debugger: the channel closes.
  static constexpr uint32_t kMaxReply = 1 << 20;

  // Connects to `path`; an empty path means kSocketName in $XDG_RUNTIME_DIR. Invalid when
  // there is no such socket, or another user's process holds it.
  explicit CProcessCommunication(const std::string& path = {});
  virtual ~CProcessCommunication();
  CProcessCommunication(const CProcessCommunication&) = delete;
  CProcessCommunication& operator=(const CProcessCommunication&) = delete;

  bool valid() const { return socket_ >= 0; }
  void send(const std::string& message);
  // Reads an answer when one arrived and sends the next queued message.
  void poll();

 protected:
  // Receives each answer; the engine ignores them.
  virtual void onReply(const std::string&) {}
  virtual void onClosed() {}

 private:
  void write(const std::string& message);
  void flush();
  void close();

  int socket_ = -1;
  bool awaitingReply_ = false;
  std::deque<std::string> queue_;
  std::string outgoing_;
  std::string reply_;
};

}  // namespace velmora
