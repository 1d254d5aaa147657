#pragma once
// Frame pacing at a fixed rate on the millisecond clock: whole-millisecond sleeps with
// the fraction carried over, draws dropped when behind, a fresh start after a stall.

#include <cstdint>

namespace velmora {

namespace platform {
class IClock;
}

class CFps final {
 public:
  explicit CFps(platform::IClock& clock, int framesPerSecond = 60);

  // Paces one frame: takes the time, sleeps when ahead, decides whether to draw.
  void step();

  uint32_t now() const { return now_; }
  bool skipDraw() const { return skipDraw_; }
  // While skipping the loop runs as fast as it can and draws every frame.
  void setUnthrottled(bool on) { unthrottled_ = on; }
  bool unthrottled() const { return unthrottled_; }
  float remainder() const { return remainder_; }
  int framesPerSecond() const { return framesPerSecond_; }

 private:
  platform::IClock& clock_;
  int framesPerSecond_;
  float interval_;
  uint32_t now_ = 0;
  uint32_t last_ = 0;  // 0: not started
  float remainder_ = 0.0f;
  bool skipDraw_ = false;
  bool unthrottled_ = false;
};

}  // namespace velmora
