/*
 * Implements TTween for float and int. On its first call, update fixes the start and end times,
 * then holds the from value until the start and eases toward to. At the end it either completes,
 * or starts another run: looping in place, or swapping from and to for a yoyo. Values reach the
 * property only through the setter, converted to T.
 */
#include "display/tween/typed_tween.h"

#include <cmath>
#include <utility>

#include "display/tween/easing.h"

namespace velmora {

namespace {

template <typename T>
T convert(double value);

template <>
float convert<float>(double value) {
  return static_cast<float>(value);
}

// Truncation toward zero, saturated so that an overshooting curve stays defined.
template <>
int convert<int>(double value) {
  // NaN gives 0, 2.9 gives 2 and -2.9 gives -2; whole values beyond int range clamp to its limits.
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(value);
  if (whole >= 2147483647.0) return 2147483647;
  if (whole <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(whole);
}

}  // namespace

template <typename T>
TTween<T>::TTween(Setter setter, double from, double to, int32_t duration, int32_t ease)
    : ease_(ease),
      from_(from),
      to_(to),
      duration_(duration < 0 ? 0 : duration),
      setter_(std::move(setter)) {}

template <typename T>
void TTween<T>::set(double value) {
  if (setter_) setter_(convert<T>(value));
}

template <typename T>
void TTween<T>::complete() {
  finished_ = true;
  // Moved out first: the completion runs once even if it re-enters this tween.
  Completion done = std::move(completion_);
  completion_ = nullptr;
  if (done) done();
}

template <typename T>
bool TTween<T>::update(uint32_t now) {
  if (finished_) return true;
  // A startTime_ of 0 marks a tween that has not started: now 1000, delay 200 and duration 500
  // give start 1200 and end 1700.
  if (startTime_ == 0) {
    startTime_ = now + static_cast<uint32_t>(delay_);
    endTime_ = startTime_ + static_cast<uint32_t>(duration_);
  }
  if (now <= startTime_) {
    set(from_);
    return false;
  }
  if (now >= endTime_) {
    // Loops come before yoyos: a tween that has both repeats in place until its loop count runs
    // out, and only then starts bouncing.
    if (loops_ == 0 && yoyos_ == 0) {
      set(to_);
      complete();
      return true;
    }
    // Lateness within one run is carried into the next one.
    const uint32_t over = now - endTime_;
    // Continuing the example with no loop delay, now 1750 is 50 late, so the next run spans 1700
    // to 2200. Lateness of a whole duration or more is dropped.
    const uint32_t carry = over < static_cast<uint32_t>(duration_) ? over : 0;
    startTime_ = now + static_cast<uint32_t>(loopDelay_) - carry;
    endTime_ = startTime_ + static_cast<uint32_t>(duration_);
    if (loops_ != 0) {
      if (loops_ != -1) --loops_;
    } else {
      if (yoyos_ != -1) --yoyos_;
      std::swap(from_, to_);
      reversed_ = !reversed_;
    }
    if (now <= startTime_) {
      set(from_);
      return false;
    }
  }
  // t counts from the current run's start; after a yoyo swap, from_ and to_ are already exchanged,
  // so the value runs backward.
  const double t = static_cast<double>(now - startTime_);
  set(ease(ease_, t, from_, to_ - from_, static_cast<double>(duration_), shapeA_, shapeB_));
  return false;
}

template <typename T>
void TTween<T>::finish() {
  if (finished_) return;
  set(to_);
  complete();
}

template class TTween<float>;
template class TTween<int>;

}  // namespace velmora
