/*
 * Runs tweens one at a time: update advances the front tween, and each time it finishes, pops it
 * and advances the next with the same now, until one is still running or the queue empties and is
 * finished.
 */
#include "display/tween/tween_queue.h"

namespace velmora {

void CTweenQueue::push(std::shared_ptr<ITween> tween) {
  if (tween) tweens_.push_back(std::move(tween));
}

bool CTweenQueue::update(uint32_t now) {
  if (finished_) return true;
  while (!tweens_.empty()) {
    // Held: a completion may stop or finish this queue while the front one runs.
    std::shared_ptr<ITween> front = tweens_.front();
    if (!front->update(now)) return finished_;
    // The tween is popped only if it is still the front, because a completion may have stopped or
    // finished this queue, which empties it.
    if (!tweens_.empty() && tweens_.front() == front) tweens_.pop_front();
  }
  finished_ = true;
  return true;
}

void CTweenQueue::stop() {
  std::deque<std::shared_ptr<ITween>> tweens;
  // The tweens are swapped out before the calls, so a tween that re-enters the queue sees it empty
  // and finished.
  tweens.swap(tweens_);
  finished_ = true;
  for (const auto& tween : tweens) tween->stop();
}

void CTweenQueue::finish() {
  if (finished_) return;
  std::deque<std::shared_ptr<ITween>> tweens;
  tweens.swap(tweens_);
  finished_ = true;
  for (const auto& tween : tweens) tween->finish();
}

}  // namespace velmora
