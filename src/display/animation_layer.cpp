/*
 * Plays a map of frame layers, keyed by milliseconds since the start, against the injected clock.
 * Geometry, update and draw go to whichever frame is current. advance is the only reader of the
 * clock: it starts timing on first use, steps past every key whose time has come, and treats a
 * null entry as the cycle's end, which either stops playback or rewinds to key 0. getDirtyFlags,
 * onUpdate and onDraw each advance first, so the shape flag reported and the frame drawn agree.
 */
#include "display/animation_layer.h"

namespace velmora {

CAnimationLayer::CAnimationLayer(AnimationClock clock) : clock_(std::move(clock)) {}

std::shared_ptr<IDisplayObject> CAnimationLayer::clone(bool copyState) const {
  // The clock is always shared; copying the map copies shared_ptrs, so both objects hold the same
  // frame layers.
  auto copy = std::make_shared<CAnimationLayer>(clock_);
  if (copyState) {
    copy->copyStateFrom(*this);
    copy->frames_ = frames_;
    copy->startTime_ = startTime_;
    copy->currentKey_ = currentKey_;
    copy->loops_ = loops_;
  }
  return copy;
}

std::shared_ptr<ILayer> CAnimationLayer::getCurrentFrame() const {
  auto it = frames_.find(currentKey_);
  return it == frames_.end() ? nullptr : it->second;
}

bool CAnimationLayer::hasCurrentFrame() const { return getCurrentFrame() != nullptr; }

float CAnimationLayer::getRight() const {
  const std::shared_ptr<ILayer> frame = getCurrentFrame();
  return frame ? frame->getRight() : x_;
}

float CAnimationLayer::getBottom() const {
  const std::shared_ptr<ILayer> frame = getCurrentFrame();
  return frame ? frame->getBottom() : y_;
}

float CAnimationLayer::getWidth() const {
  const std::shared_ptr<ILayer> frame = getCurrentFrame();
  return frame ? frame->getWidth() : 0.0f;
}

float CAnimationLayer::getHeight() const {
  const std::shared_ptr<ILayer> frame = getCurrentFrame();
  return frame ? frame->getHeight() : 0.0f;
}

uint32_t CAnimationLayer::getDirtyFlags() const {
  // Reading the flags is where the tree asks whether anything changed, so the frame
  // clock is consulted here; the object itself is never const.
  if ((dirtyFlags_ & kDirtyShape) == 0) const_cast<CAnimationLayer*>(this)->advance();
  // The base may still report 0 for a fully transparent layer, even after advance raised
  // kDirtyShape.
  return CDisplayObject::getDirtyFlags();
}

void CAnimationLayer::onUpdate(const CMatrix2D& world, float alpha, uint32_t) {
  advance();
  if (const std::shared_ptr<ILayer> frame = getCurrentFrame()) frame->update(world, alpha);
}

void CAnimationLayer::onDraw(const CMatrix2D& world, float alpha, uint32_t) {
  advance();
  if (const std::shared_ptr<ILayer> frame = getCurrentFrame()) frame->draw(world, alpha);
}

void CAnimationLayer::reset(std::shared_ptr<ILayer> entry) {
  frames_.clear();
  frames_.emplace(0u, std::move(entry));
  startTime_ = 0;
  currentKey_ = 0;
  loops_ = -1;
  addDirtyFlags(kDirtyShape);
}

void CAnimationLayer::addFrame(uint32_t time, std::shared_ptr<ILayer> layer) {
  frames_.insert_or_assign(time, std::move(layer));
}

void CAnimationLayer::advance() {
  const uint32_t now = clock_ ? clock_() : 0;
  if (startTime_ == 0) startTime_ = now;
  // Example: keys {0:A, 100:B, 250:null}, looping forever, start 1000, now 1600. B becomes current
  // at 100. The end marker moves the start by 600 / 250 * 250 = 500 to 1500 and rewinds to 0. B is
  // taken again since 100 >= 100, and 250 is not reached.
  auto it = frames_.upper_bound(currentKey_);
  while (it != frames_.end() && now - startTime_ >= it->first) {
    if (it->second) {
      currentKey_ = it->first;
      addDirtyFlags(kDirtyShape);
      ++it;
      continue;
    }
    const uint32_t cycle = it->first;
    // An end marker at 0 would restart the cycle at the same instant without end.
    if (loops_ == 0 || cycle == 0) break;
    if (loops_ == -1) {
      // Whole cycles missed (a long pause) are skipped at once instead of walked.
      startTime_ += (now - startTime_) / cycle * cycle;
    } else {
      // With loops 1, the first end marker rewinds and drops loops to 0, and the second stops on
      // the last frame, so the sequence plays twice.
      --loops_;
      startTime_ += cycle;
    }
    currentKey_ = 0;
    addDirtyFlags(kDirtyShape);
    it = frames_.upper_bound(currentKey_);
  }
}

}  // namespace velmora
