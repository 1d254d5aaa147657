#pragma once
// The frame loop: every pending event first, then one paced frame of update and draw.

#include <cstdint>

#include "app/fps.h"

namespace velmora {

namespace platform {
class IPlatform;
struct Event;
}  // namespace platform

class CGameApplication {
 public:
  explicit CGameApplication(platform::IPlatform& platform);
  virtual ~CGameApplication() = default;

  // Runs frames until the application quits; answers the exit code 0.
  virtual int run();
  virtual void updateFrame() = 0;
  virtual void drawFrame() = 0;
  // Runs after the frame was drawn (requests that need the finished picture).
  virtual void frameEnded() {}

  CFps& fps() { return fps_; }
  void quit() { quit_ = true; }
  bool quitting() const { return quit_; }
  uint64_t framesRun() const { return frames_; }

 protected:
  // One window event; may call quit().
  virtual void handleEvent(const platform::Event& event) = 0;
  // Checked before every frame: true ends the loop (frame limits of headless runs).
  virtual bool frameLimitReached() const { return false; }

  platform::IPlatform& platform_;

 private:
  CFps fps_;
  bool quit_ = false;
  uint64_t frames_ = 0;
};

}  // namespace velmora
