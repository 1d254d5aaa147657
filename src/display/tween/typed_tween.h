#pragma once
// A tween of one numeric property: from a start to an end value along an easing curve,
// after a delay, repeated or bouncing back and forth. Float tweens drive display
// properties, integer tweens volumes.

#include <cstdint>
#include <functional>

#include "display/tween/tween.h"

namespace velmora {

template <typename T>
class TTween final : public ITween {
 public:
  using Setter = std::function<void(T)>;
  using Completion = std::function<void()>;

  // Negative times count as 0, so a bad tag cannot make the clock arithmetic wrap.
  TTween(Setter setter, double from, double to, int32_t duration, int32_t ease = 0);

  bool update(uint32_t now) override;
  void stop() override { finished_ = true; }
  void finish() override;

  void setDelay(int32_t delay) { delay_ = delay < 0 ? 0 : delay; }
  // -1 repeats forever.
  void setLoops(int32_t loops) { loops_ = loops < -1 ? 0 : loops; }
  void setYoyos(int32_t yoyos) { yoyos_ = yoyos < -1 ? 0 : yoyos; }
  void setLoopDelay(int32_t loopDelay) { loopDelay_ = loopDelay < 0 ? 0 : loopDelay; }
  void setShape(double a, double b) {
    shapeA_ = a;
    shapeB_ = b;
  }
  void setCompletion(Completion completion) { completion_ = std::move(completion); }

  int32_t getEase() const { return ease_; }
  double getShapeA() const { return shapeA_; }
  double getShapeB() const { return shapeB_; }
  double getFrom() const { return from_; }
  double getTo() const { return to_; }
  int32_t getDuration() const { return duration_; }
  int32_t getDelay() const { return delay_; }
  uint32_t getStartTime() const { return startTime_; }
  uint32_t getEndTime() const { return endTime_; }
  int32_t getLoops() const { return loops_; }
  int32_t getYoyos() const { return yoyos_; }
  int32_t getLoopDelay() const { return loopDelay_; }
  bool isReversed() const { return reversed_; }
  bool isFinished() const { return finished_; }

 private:
  void set(double value);
  void complete();

  int32_t ease_ = 0;
  double shapeA_ = 0.0;
  double shapeB_ = 0.0;
  double from_ = 0.0;
  double to_ = 0.0;
  int32_t duration_ = 0;
  int32_t delay_ = 0;
  uint32_t startTime_ = 0;
  uint32_t endTime_ = 0;
  int32_t loops_ = 0;
  int32_t yoyos_ = 0;
  int32_t loopDelay_ = 0;
  bool reversed_ = false;
  Setter setter_;
  Completion completion_;
  bool finished_ = false;
};

extern template class TTween<float>;
extern template class TTween<int>;

}  // namespace velmora
