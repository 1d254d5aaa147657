/*
 * Tracks touch contacts by id and turns them into gesture callbacks. touchDown, touchMove and
 * touchUp keep contacts_ and the finger count of the gesture (gesture_), and fire onTouchDown,
 * onTouchMove, onTouchUp or onFlick. update, called each frame, fires onTouchHold for a still
 * single finger; after that, consumed_ silences the callbacks until every contact is lifted.
 */
#include "input/touch_gestures.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace velmora {

std::map<int32_t, TPoint<int>> CMultiTouchBase::getTouchPoints() const {
  std::map<int32_t, TPoint<int>> points;
  for (const auto& [id, contact] : contacts_) points.emplace(id, contact.current);
  return points;
}

void CMultiTouchBase::update(uint32_t now) {
  if (!touchHold_ || gesture_ != 1 || contacts_.empty()) return;
  const TContact& first = contacts_.begin()->second;
  // The time difference is unsigned: a down at 2000 and now at 3001 gives 1001, which is past
  // kHoldTime.
  if (now - first.downTime <= kHoldTime) return;
  // Only the recorded earlier positions are checked; a point 8 across and 5 up from the start is
  // still within kHoldSlop.
  const bool still = std::all_of(first.moves.begin(), first.moves.end(), [&](const TPoint<int>& p) {
    return std::abs(p.getX() - first.start.getX()) <= kHoldSlop &&
           std::abs(p.getY() - first.start.getY()) <= kHoldSlop;
  });
  if (!still) return;
  onTouchHold();
  consumed_ = true;
  // Resetting the gesture keeps the hold from firing again on the next frame.
  gesture_ = 0;
}

void CMultiTouchBase::touchDown(int32_t id, const TPoint<int>& point, uint32_t time) {
  // While a two-finger gesture runs with a limit of 2, a new contact is not stored, but the steps
  // below still run.
  if (fingerLimit_ < 0 || gesture_ < fingerLimit_) {
    TContact contact;
    contact.current = point;
    contact.currentTime = time;
    contact.start = point;
    contact.downTime = time;
    contacts_[id] = std::move(contact);
  }
  if (consumed_) return;
  const auto n = static_cast<int32_t>(contacts_.size());
  if (n == 1) {
    gesture_ = 1;
    primary_ = point;
    onTouchDown(1);
  } else if (n >= 2 && time - lastDownTime_ <= kMultiFingerDelay) {
    gesture_ = n;
    primary_ = TPoint<int>(-1, -1);
    onTouchDown(n);
  }
  lastDownTime_ = time;
}

void CMultiTouchBase::touchMove(int32_t id, const TPoint<int>& point, uint32_t time) {
  const auto found = contacts_.find(id);
  if (found == contacts_.end()) return;
  TContact& contact = found->second;
  contact.moves.push_back(contact.current);
  // The front stays the oldest kept point, which testFlick measures from.
  if (contact.moves.size() > kMaxMoves) contact.moves.pop_front();
  contact.current = point;
  contact.currentTime = time;
  if (consumed_ || contacts_.size() != 1) return;
  primary_ = point;
  onTouchMove();
}

bool CMultiTouchBase::testFlick(const TContact& contact, uint32_t time) {
  if (consumed_ || flickSensitivity_ < 0 || gesture_ != 1 || contact.moves.empty() ||
      time - contact.downTime > kFlickTime) {
    return false;
  }
  const TPoint<int>& r = contact.moves.front();
  if (r.getX() < 0 || r.getY() < 0) return false;
  const int dx = contact.current.getX() - r.getX();
  const int dy = contact.current.getY() - r.getY();
  // Horizontal wins when it is the larger move: dx 60 and dy 10 with sensitivity 40 flick right.
  if (std::abs(dy) < std::abs(dx) && std::abs(dx) > flickSensitivity_) {
    onFlick(dx < 1 ? kFlickLeft : kFlickRight, contact.start);
    return true;
  }
  if (std::abs(dy) > flickSensitivity_) {
    onFlick(dy < 1 ? kFlickUp : kFlickDown, contact.start);
    return true;
  }
  return false;
}

void CMultiTouchBase::touchUp(int32_t id, const TPoint<int>& /*point*/, uint32_t time) {
  const auto found = contacts_.find(id);
  if (found == contacts_.end()) return;
  // The lift point is not used: the flick is measured to the last point the finger moved
  // to, so that lifting every contact at (-1, -1) cannot fake one.
  const bool flicked = testFlick(found->second, time);
  contacts_.erase(found);
  if (consumed_) {
    if (contacts_.empty()) consumed_ = false;
    return;
  }
  if (!contacts_.empty()) return;
  // A flick replaces the up callback, and gesture_ still holds the gesture's finger count.
  if (!flicked) onTouchUp(gesture_);
  gesture_ = 0;
}

void CMultiTouchBase::cancelAll(uint32_t now) {
  // The ids are copied first because touchUp erases from contacts_.
  std::vector<int32_t> ids;
  for (const auto& [id, contact] : contacts_) ids.push_back(id);
  for (int32_t id : ids) touchUp(id, TPoint<int>(-1, -1), now);
}

}  // namespace velmora
