/*
 * Polls the platform's keyboard, mouse buttons and joystick once per frame into per-key states,
 * and answers the key and pointer queries from them. update runs the base update, then pollKeys
 * and pollJoystick; keys driven by injected events or touch are left to the base and not polled.
 * The pointer is read lazily, at most once per frame, on the first query that needs it. Every key
 * query first passes answeringState's window and range checks.
 */
#include "input/input.h"

#include "input/joystick_keys.h"
#include "platform/platform.h"

namespace velmora {

CInput::CInput(platform::IInputDevices* devices)
    : devices_(devices), swapButtons_(devices != nullptr && devices->mouseButtonsSwapped()) {}

CInput::~CInput() = default;

platform::IInputDevices* CInput::currentDevices() {
  return platform::hasCurrent() ? platform::current().inputDevices() : nullptr;
}

bool CInput::inFront() const { return devices_ == nullptr || devices_->windowInFront(); }

void CInput::update(uint32_t now) {
  CInputBase::update(now);
  // Cleared each frame so that the next pointer query reads the position again.
  pointerFresh_ = false;
  pollKeys(now);
  pollJoystick(now);
}

void CInput::pollKeys(uint32_t now) {
  // Zeroed so that, without devices, every polled key advances as up.
  uint8_t down[kKeyCount] = {};
  if (devices_ != nullptr) devices_->keyStates(down);
  const bool touching = touch_ != nullptr && touch_->touchCount() != 0;
  for (int i = 0; i < kKeyCount; ++i) {
    // The wheel states are set by the window and consumed by queries, never polled.
    if (i == kKeyWheelUp || i == kKeyWheelDown) continue;
    if (rawDown_[i] != 0 || !queues_[i].empty() || (i == kKeyLeftButton && touching)) {
      // Injected events drive this key, and they bring their own pointer.
      pointerFresh_ = true;
      continue;
    }
    // With swapped buttons the left key follows the physical right button, and the right key
    // follows the left one.
    int polled = i;
    if (swapButtons_ && i == kKeyLeftButton) polled = kKeyRightButton;
    if (swapButtons_ && i == kKeyRightButton) polled = kKeyLeftButton;
    states_[i] = advance(states_[i], down[polled] != 0, now, pressTimes_[i], repeatDelay_);
  }
}

void CInput::pollJoystick(uint32_t now) {
  if (devices_ == nullptr) return;
  platform::JoystickState record;
  // No joystick, or a lost one: the states stay as they are this frame.
  if (devices_->readJoystick(record)) return;
  for (int i = 0; i < kJoystickKeys; ++i) {
    const bool active = joystickKeyActive(record, kKeyJoystickFirst + i);
    joystickStates_[i] =
        advance(joystickStates_[i], active, now, joystickPressTimes_[i], repeatDelay_);
  }
}

int32_t CInput::joystickState(int index) const {
  if (index < kKeyJoystickFirst || index >= kKeyJoystickEnd) return kStateUp;
  return joystickStates_[index - kKeyJoystickFirst];
}

int32_t* CInput::answeringState(int index) {
  if (index < 0 || index >= kKeyJoystickEnd) return nullptr;
  if (!inFront()) return nullptr;
  // Mouse buttons outside the client area answer false; this check also refreshes the pointer.
  if ((index == kKeyLeftButton || index == kKeyRightButton) && !isPointerInWindow()) {
    return nullptr;
  }
  // Indices from kKeyJoystickFirst up read the joystick array; those below read the polled key
  // states.
  if (index >= kKeyJoystickFirst) return &joystickStates_[index - kKeyJoystickFirst];
  return &states_[index];
}

namespace {
// A wheel notch is seen by exactly one down query.
bool consumeWheel(int index, int32_t* state, bool answer) {
  // Clearing the state after a true answer makes the next query for the same notch false; isUpEdge
  // does not call this, so it does not consume a notch.
  if (answer && (index == CInput::kKeyWheelUp || index == CInput::kKeyWheelDown)) {
    *state = CInput::kStateUp;
  }
  return answer;
}
}  // namespace

bool CInput::isPush(int index) {
  int32_t* s = answeringState(index);
  if (s == nullptr) return false;
  // Push is true on the press and on each repeat, not while the key is merely held.
  return consumeWheel(index, s, *s == kStatePressed || *s == kStateRepeating);
}

bool CInput::isDown(int index) {
  int32_t* s = answeringState(index);
  if (s == nullptr) return false;
  return consumeWheel(index, s, *s == kStatePressed || *s == kStateHeld || *s == kStateRepeating);
}

bool CInput::isDownEdge(int index) {
  int32_t* s = answeringState(index);
  if (s == nullptr) return false;
  return consumeWheel(index, s, *s == kStatePressed);
}

bool CInput::isUpEdge(int index) {
  int32_t* s = answeringState(index);
  return s != nullptr && *s == kStateReleased;
}

bool CInput::isDecide(int index) {
  // Keys driven by injected events (touch) decide on the release, polled ones on the press.
  return hasQueuedStates(index) ? isUpEdge(index) : isDownEdge(index);
}

void CInput::refreshPointer() {
  if (pointerFresh_) return;
  pointerFresh_ = true;
  if (devices_ == nullptr) return;
  int x = -1, y = -1;
  // A true return from pointerPosition, like the window being behind, sets both pointers to -1,
  // -1, which isPointerInWindow treats as outside.
  if (!devices_->windowInFront() || devices_->pointerPosition(x, y)) {
    pointerPixel_ = TPoint<int>(-1, -1);
    pointer_ = TPoint<float>(-1.0f, -1.0f);
    return;
  }
  setPointer(TPoint<int>(x, y));
}

bool CInput::isPointerInWindow() {
  refreshPointer();
  // Without devices the pointer counts as inside.
  if (devices_ == nullptr) return true;
  const platform::Size size = devices_->clientSize();
  const int x = pointerPixel_.getX(), y = pointerPixel_.getY();
  // The client rectangle with its right and bottom edges, as the system reports it.
  return x >= 0 && y >= 0 && x <= size.width && y <= size.height;
}

bool CInput::isPointerInRect(const TRect<float>& rect) {
  refreshPointer();
  return CInputBase::isPointerInRect(rect);
}

TPoint<float> CInput::getPointer() {
  refreshPointer();
  return pointer_;
}

TPoint<int> CInput::getPointerPixel() {
  refreshPointer();
  return pointerPixel_;
}

}  // namespace velmora
