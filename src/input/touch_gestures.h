#pragma once
// Touch contacts and the gestures made of them: how many fingers went down together, a
// finger held still (touch hold) and a quick swipe (flick). Subclasses turn the gestures
// into input.

#include <cstdint>
#include <deque>
#include <map>

#include "display/point.h"

namespace velmora {

class CMultiTouchBase {
 public:
  // One finger on the screen.
  struct TContact {
    TPoint<int> current;
    uint32_t currentTime = 0;
    TPoint<int> start;
    uint32_t downTime = 0;
    // Each move pushes the previous current point; the oldest is dropped past the limit.
    std::deque<TPoint<int>> moves;
  };
  using ContactMap = std::map<int32_t, TContact>;

  static constexpr std::size_t kMaxMoves = 100;
  // A second finger must follow the first within this many ms to make a multi-finger touch.
  static constexpr uint32_t kMultiFingerDelay = 499;
  static constexpr uint32_t kFlickTime = 500;
  static constexpr uint32_t kHoldTime = 1000;
  // A held finger may wander this far (inclusive) from where it went down.
  static constexpr int kHoldSlop = 10;
  static constexpr int32_t kDefaultFlickSensitivity = 40;

  enum FlickDirection : int { kFlickUp = 0, kFlickRight = 1, kFlickDown = 2, kFlickLeft = 3 };

  CMultiTouchBase() = default;
  virtual ~CMultiTouchBase() = default;
  CMultiTouchBase(const CMultiTouchBase&) = delete;
  CMultiTouchBase& operator=(const CMultiTouchBase&) = delete;

  // Once per frame: recognises a touch hold.
  virtual void update(uint32_t now);
  // The point of a one-finger gesture; (-1, -1) during a multi-finger one.
  virtual TPoint<int> getPrimaryPoint() const { return primary_; }
  virtual int getTouchCount() const { return static_cast<int>(contacts_.size()); }
  virtual std::map<int32_t, TPoint<int>> getTouchPoints() const;
  // New contacts are accepted only while the gesture has fewer fingers; -1 no limit.
  virtual void setFingerLimit(int32_t limit) { fingerLimit_ = limit; }
  virtual void setTouchHold(bool on) { touchHold_ = on; }
  // A flick must move farther than this many pixels; negative turns flicks off.
  virtual void setFlickSensitivity(int32_t pixels) { flickSensitivity_ = pixels; }
  virtual void touchDown(int32_t id, const TPoint<int>& point, uint32_t time);
  virtual void touchMove(int32_t id, const TPoint<int>& point, uint32_t time);
  // Lifts every contact.
  virtual void cancelAll(uint32_t now);
  virtual void touchUp(int32_t id, const TPoint<int>& point, uint32_t time);

  int32_t getGesture() const { return gesture_; }
  bool isConsumed() const { return consumed_; }
  int32_t getFingerLimit() const { return fingerLimit_; }
  bool getTouchHold() const { return touchHold_; }
  int32_t getFlickSensitivity() const { return flickSensitivity_; }
  const ContactMap& getContacts() const { return contacts_; }

 protected:
  // What the gestures do; nothing here.
  virtual void onTouchDown(int32_t /*fingers*/) {}
  virtual void onTouchHold() {}
  virtual void onTouchMove() {}
  virtual void onTouchUp(int32_t /*fingers*/) {}
  virtual void onFlick(int /*direction*/, const TPoint<int>& /*start*/) {}

 private:
  // Fires a flick for the lifted contact when it made one; true when it did.
  bool testFlick(const TContact& contact, uint32_t time);

  ContactMap contacts_;
  TPoint<int> primary_;
  int32_t gesture_ = 0;
  uint32_t lastDownTime_ = 0;
  bool consumed_ = false;
  int32_t fingerLimit_ = -1;
  bool touchHold_ = false;
  int32_t flickSensitivity_ = kDefaultFlickSensitivity;
};

}  // namespace velmora
