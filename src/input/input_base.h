#pragma once
// The table of key states that all keyboard, mouse, wheel, touch and joystick input reaches
// the engine as, advanced once per frame and asked by key index, and the pointer position.

#include <cstdint>
#include <vector>

#include "display/point.h"
#include "display/rect.h"

namespace velmora {

class CInputBase {
 public:
  // Key indexes: Windows virtual-key codes, then pseudo keys and the joystick.
  enum Key : int {
    kKeyLeftButton = 1,
    kKeyRightButton = 2,
    kKeyMiddleButton = 4,
    kKeyEnter = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyAlt = 18,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyUp = 38,
    kKeyDown = 40,
    kKeyA = 65,
    kKeyWheelUp = 136,    // the wheel turned away from the reader, one notch
    kKeyWheelDown = 137,  // the wheel turned towards the reader, one notch
    kKeyTouchTwo = 139,
    kKeyTouchThree = 140,
    kKeyTouchHold = 143,
    kKeyFlickUp = 151,
    kKeyFlickRight = 152,
    kKeyFlickDown = 153,
    kKeyFlickLeft = 154,
    kKeyJoystickFirst = 256,  // buttons 0-31, then axis directions 288-303, hats 304-319
    kKeyJoystickEnd = 320,
  };

  static constexpr int kKeyCount = 256;
  static constexpr int32_t kDefaultRepeatDelay = 500;

  // States of one key.
  enum KeyState : int32_t {
    kStateUp = 0,
    kStatePressed = 1,  // went down this frame
    kStateHeld = 2,
    kStateRepeating = 3,  // held past the repeat delay
    kStateReleased = 4,   // went up this frame
  };

  // The first input made becomes the process-wide current input.
  CInputBase();
  virtual ~CInputBase();
  CInputBase(const CInputBase&) = delete;
  CInputBase& operator=(const CInputBase&) = delete;

  // Applies one injected state per key; `now` is the frame time in ms.
  virtual void update(uint32_t now);
  // Every state, press time and raw-down flag becomes 0; injected queues stay.
  virtual void resetKeys();
  // Indexes outside 0-255 answer false.
  virtual bool isPush(int index);  // pressed, or repeating
  virtual bool isDown(int index);
  virtual bool isDownEdge(int index);
  virtual bool isUpEdge(int index);
  // The key counts as a click: on the press for polled keys, the release for injected ones.
  virtual bool isDecide(int index) = 0;
  // Bounds included.
  virtual bool isPointerInRect(const TRect<float>& rect);
  virtual bool isPointerInWindow() { return true; }
  // The pointer in game coordinates, and in window client pixels.
  virtual TPoint<float> getPointer();
  virtual TPoint<int> getPointerPixel();

  int32_t getRepeatDelay() const { return repeatDelay_; }
  float getScale() const { return scale_; }
  float getOffsetX() const { return offsetX_; }
  float getOffsetY() const { return offsetY_; }
  void setRepeatDelay(int32_t ms) { repeatDelay_ = ms; }
  // The pointer mapping: game = (pixel - offset) x scale.
  void setScale(float scale) { scale_ = scale; }
  void setOffset(float x, float y) {
    offsetX_ = x;
    offsetY_ = y;
  }

  // Injection (touch, tests): a press or release reaches the key over the next frames.
  void keyEvent(int index, bool down);
  // A press and release over three frames.
  void tap(int index);
  void clearKey(int index);
  void setPointer(const TPoint<int>& pixel);
  // One wheel notch: +1 away from the reader (136), -1 towards (137); other deltas are
  // ignored. The state stays pressed until a down query sees it.
  void wheel(int delta);

  // The raw state of an index 0-255 (kStateUp outside).
  int32_t keyState(int index) const;
  bool hasQueuedStates(int index) const;

 protected:
  static bool validKey(int index) { return index >= 0 && index < kKeyCount; }
  // The edge rule shared by polled keys and joystick indexes.
  static int32_t advance(int32_t state, bool down, uint32_t now, uint32_t& pressTime,
                         int32_t repeatDelay);
  // Drops queued up and held states, keeping the edges; answers the effective state.
  int32_t dropSteadyStates(int index);

  int32_t repeatDelay_ = kDefaultRepeatDelay;
  float scale_ = 1.0f;
  float offsetX_ = 0.0f;
  float offsetY_ = 0.0f;
  int32_t states_[kKeyCount] = {};
  uint32_t pressTimes_[kKeyCount] = {};
  uint8_t rawDown_[kKeyCount] = {};
  TPoint<float> pointer_;
  TPoint<int> pointerPixel_;
  // States injected for a key, applied one per frame (front first).
  std::vector<int32_t> queues_[kKeyCount];
};

// The process-wide current input: the first one made, until it is destroyed; may be null.
CInputBase* currentInput();

}  // namespace velmora
