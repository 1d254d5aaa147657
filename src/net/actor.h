#pragma once
// One accepted connection of a server: what arrives goes to onReceive, what it queues is
// sent as the socket takes it. The base actor echoes.

#include <deque>
#include <memory>
#include <string>

namespace velmora {

class CActor {
 public:
  CActor() = default;
  virtual ~CActor() = default;
  CActor(const CActor&) = delete;
  CActor& operator=(const CActor&) = delete;

  // True closes the connection (after what is queued has been sent).
  virtual bool onReceive(const char* bytes, std::size_t length);
  // Called once per poll; nothing by default.
  virtual void onIdle() {}

  void queue(std::string bytes);
  std::deque<std::string>& outgoing() { return outgoing_; }
  // Closes once the queue is sent.
  void closeAfterSending() { closing_ = true; }
  bool closing() const { return closing_; }
  // The peer connects from this machine.
  void setLoopbackPeer(bool loopback) { loopbackPeer_ = loopback; }
  bool loopbackPeer() const { return loopbackPeer_; }

 private:
  std::deque<std::string> outgoing_;
  bool closing_ = false;
  bool loopbackPeer_ = false;
};

class CActorFactory {
 public:
  virtual ~CActorFactory() = default;
  virtual std::unique_ptr<CActor> create();
};

}  // namespace velmora
