#pragma once
// The input of the game window: keyboard, mouse buttons, pointer and the first joystick,
// polled through the platform once per frame, plus the keys other parts inject.

#include <cstdint>

#include "input/input_base.h"

namespace velmora {

namespace platform {
class IInputDevices;
struct JoystickState;
}  // namespace platform

// What the input asks of the touch device: how many contacts are down now.
class ITouchCount {
 public:
  virtual ~ITouchCount() = default;
  virtual int touchCount() const = 0;
};

class CInput : public CInputBase {
 public:
  static constexpr int kJoystickKeys = kKeyJoystickEnd - kKeyJoystickFirst;

  // `devices` may be null: nothing is polled and only injected keys move.
  explicit CInput(platform::IInputDevices* devices);
  ~CInput() override;
  // The input devices of the process-wide platform, or null when there is none.
  static platform::IInputDevices* currentDevices();

  void update(uint32_t now) override;
  bool isPush(int index) override;
  bool isDown(int index) override;
  bool isDownEdge(int index) override;
  bool isUpEdge(int index) override;
  bool isDecide(int index) override;
  bool isPointerInRect(const TRect<float>& rect) override;
  bool isPointerInWindow() override;
  TPoint<float> getPointer() override;
  TPoint<int> getPointerPixel() override;

  // The touch device, set after construction; may be null.
  void setTouchDevice(const ITouchCount* touch) { touch_ = touch; }
  bool buttonsSwapped() const { return swapButtons_; }
  // The state of a joystick index 256-319 (kStateUp outside).
  int32_t joystickState(int index) const;

 protected:
  // Which state answers a query for the index, or null when the query answers false
  // (window behind, mouse button outside the window, index out of range).
  int32_t* answeringState(int index);

 private:
  void refreshPointer();
  void pollKeys(uint32_t now);
  void pollJoystick(uint32_t now);
  bool inFront() const;

  platform::IInputDevices* devices_;
  const ITouchCount* touch_ = nullptr;
  bool swapButtons_ = false;
  bool pointerFresh_ = false;
  int32_t joystickStates_[kJoystickKeys] = {};
  uint32_t joystickPressTimes_[kJoystickKeys] = {};
};

}  // namespace velmora
