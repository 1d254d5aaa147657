/*
 * Keeps one state per key index 0-255 and answers the engine's key and pointer questions from that
 * table. Injected presses and releases are queued per key by keyEvent and tap, and update moves
 * one queued state into the table each frame, so an edge lasts exactly one frame. The queries only
 * read the table. advance holds the same edge rule for subclasses that poll hardware. The first
 * input constructed becomes the process-wide current input until it is destroyed.
 */
#include "input/input_base.h"

#include <algorithm>

namespace velmora {

namespace {
// Set by the first constructor and cleared by that object's destructor, so later inputs never
// replace it.
CInputBase* gCurrentInput = nullptr;

bool steady(int32_t state) {
  return state == CInputBase::kStateUp || state == CInputBase::kStateHeld;
}
}  // namespace

CInputBase* currentInput() { return gCurrentInput; }

CInputBase::CInputBase() {
  if (gCurrentInput == nullptr) gCurrentInput = this;
  resetKeys();
}

CInputBase::~CInputBase() {
  if (gCurrentInput == this) gCurrentInput = nullptr;
}

// Keys with empty queues keep their state, so a held key stays held until something new is queued.
void CInputBase::update(uint32_t) {
  for (int i = 0; i < kKeyCount; ++i) {
    std::vector<int32_t>& queue = queues_[i];
    if (queue.empty()) continue;
    states_[i] = queue.front();
    // Front first: a queue [Pressed, Held] gives Pressed this frame and Held the next.
    queue.erase(queue.begin());
  }
}

void CInputBase::resetKeys() {
  std::fill(std::begin(states_), std::end(states_), kStateUp);
  std::fill(std::begin(pressTimes_), std::end(pressTimes_), 0u);
  std::fill(std::begin(rawDown_), std::end(rawDown_), uint8_t{0});
}

bool CInputBase::isPush(int index) {
  if (!validKey(index)) return false;
  return states_[index] == kStatePressed || states_[index] == kStateRepeating;
}

bool CInputBase::isDown(int index) {
  if (!validKey(index)) return false;
  const int32_t s = states_[index];
  return s == kStatePressed || s == kStateHeld || s == kStateRepeating;
}

bool CInputBase::isDownEdge(int index) {
  return validKey(index) && states_[index] == kStatePressed;
}

bool CInputBase::isUpEdge(int index) { return validKey(index) && states_[index] == kStateReleased; }

// Both edges count as inside, so a pointer exactly on the right or bottom edge is in the rect.
bool CInputBase::isPointerInRect(const TRect<float>& rect) {
  const TPoint<float> p = getPointer();
  return p.getX() >= rect.getLeft() && p.getX() <= rect.getRight() && p.getY() >= rect.getTop() &&
         p.getY() <= rect.getBottom();
}

TPoint<float> CInputBase::getPointer() { return pointer_; }

TPoint<int> CInputBase::getPointerPixel() { return pointerPixel_; }

// For queue [Pressed, Held] the effective state is Held and the queue becomes [Pressed]; with an
// empty queue the table's state is answered and nothing changes.
int32_t CInputBase::dropSteadyStates(int index) {
  std::vector<int32_t>& queue = queues_[index];
  const int32_t effective = queue.empty() ? states_[index] : queue.back();
  std::erase_if(queue, steady);
  return effective;
}

void CInputBase::keyEvent(int index, bool down) {
  if (!validKey(index)) return;
  const int32_t effective = dropSteadyStates(index);
  std::vector<int32_t>& queue = queues_[index];
  if (down) {
    // Pressing again while already down queues no second press edge: for queue [Pressed, Held],
    // Held is dropped and put back.
    if (effective == kStatePressed || effective == kStateHeld) {
      // The held state just dropped must come back, or a key pressed again before it
      // settled would stay "pressed" on every frame until released.
      const int32_t last = queue.empty() ? states_[index] : queue.back();
      if (last == kStatePressed) queue.push_back(kStateHeld);
      return;
    }
    queue.push_back(kStatePressed);
    queue.push_back(kStateHeld);
    rawDown_[index] = 1;
  } else {
    // A release of a key already up queues nothing, so no stray release edge appears.
    if (effective == kStateReleased || effective == kStateUp) return;
    // With queue [Pressed, Held], a release leaves [Pressed, Released, Up], so the press is still
    // seen for one frame.
    queue.push_back(kStateReleased);
    queue.push_back(kStateUp);
    rawDown_[index] = 0;
  }
}

void CInputBase::tap(int index) {
  if (!validKey(index)) return;
  dropSteadyStates(index);
  std::vector<int32_t>& queue = queues_[index];
  queue.push_back(kStatePressed);
  queue.push_back(kStateReleased);
  queue.push_back(kStateUp);
}

void CInputBase::clearKey(int index) {
  if (!validKey(index)) return;
  // The single Up makes the next update settle the key up, whatever was queued before.
  queues_[index].assign(1, kStateUp);
  rawDown_[index] = 0;
}

void CInputBase::setPointer(const TPoint<int>& pixel) {
  pointerPixel_ = pixel;
  // Pixel (400, 300) with offset (80, 0) and scale 0.5 gives game (160, 150).
  pointer_ = TPoint<float>((static_cast<float>(pixel.getX()) - offsetX_) * scale_,
                           (static_cast<float>(pixel.getY()) - offsetY_) * scale_);
}

void CInputBase::wheel(int delta) {
  // Written straight into the table, skipping the queue, so the notch shows at once.
  if (delta == 1) states_[kKeyWheelUp] = kStatePressed;
  if (delta == -1) states_[kKeyWheelDown] = kStatePressed;
}

int32_t CInputBase::keyState(int index) const { return validKey(index) ? states_[index] : 0; }

bool CInputBase::hasQueuedStates(int index) const {
  return validKey(index) && !queues_[index].empty();
}

int32_t CInputBase::advance(int32_t state, bool down, uint32_t now, uint32_t& pressTime,
                            int32_t repeatDelay) {
  if (!down) {
    return state == kStatePressed || state == kStateHeld || state == kStateRepeating
               ? kStateReleased
               : kStateUp;
  }
  if (state == kStateUp || state == kStateReleased) {
    pressTime = now;
    return kStatePressed;
  }
  // Compared as an elapsed time so that the clock's wrap cannot start or stop a repeat.
  const int64_t held = static_cast<int64_t>(static_cast<uint32_t>(now - pressTime));
  return held > static_cast<int64_t>(repeatDelay) ? kStateRepeating : kStateHeld;
}

}  // namespace velmora
