#include "app/fps.h"

#include <cmath>

#include "platform/platform.h"

namespace velmora {

namespace {
// A gap this long (a load, a stall) restarts the schedule instead of catching up.
constexpr uint32_t kRestartMillis = 1000;
}  // namespace

CFps::CFps(platform::IClock& clock, int framesPerSecond)
    : clock_(clock),
      framesPerSecond_(framesPerSecond > 0 ? framesPerSecond : 60),
      interval_(1000.0f / static_cast<float>(framesPerSecond_)) {}

void CFps::step() {
  now_ = clock_.now();
  if (unthrottled_) {
    last_ = 0;
    skipDraw_ = false;
    return;
  }
  if (last_ == 0) {
    last_ = now_;
    skipDraw_ = false;
    return;
  }
  const uint32_t elapsed = now_ - last_;
  if (elapsed >= kRestartMillis) {
    remainder_ = 0.0f;
    skipDraw_ = false;
    unthrottled_ = false;
    last_ = now_;
    interval_ = 1000.0f / static_cast<float>(framesPerSecond_);
    return;
  }
  const float budget = interval_ + remainder_;
  float ahead = budget - static_cast<float>(elapsed);
  if (ahead < 0.0f) {
    // Behind: keep the budget and drop this frame's draw; updates are never dropped.
    remainder_ = budget;
    skipDraw_ = true;
    return;
  }
  if (ahead < 1.0f) {
    last_ = now_;
    remainder_ = ahead;
    skipDraw_ = false;
    return;
  }
  clock_.sleep(static_cast<uint32_t>(std::floor(ahead)));
  const uint32_t woke = clock_.now();
  ahead -= static_cast<float>(woke - now_);
  last_ = woke;
  now_ = woke;
  remainder_ = ahead;
  skipDraw_ = false;
}

}  // namespace velmora
