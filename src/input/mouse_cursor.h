#pragma once
// The system cursor as the mouse tag leaves it: warped to a game position, hidden, or
// hidden after a time without mouse movement.

#include <cstdint>

namespace velmora {

namespace platform {
class IWindow;
}  // namespace platform
class CInputBase;

class CMouseCursor final {
 public:
  // The window whose cursor is shown, hidden and warped; may be null (tools, tests).
  void setWindow(platform::IWindow* window) { window_ = window; }

  // Moves the system cursor to a game position, mapped back through the input's pointer
  // mapping.
  void warpTo(const CInputBase& input, int32_t left, int32_t top);
  // The hide parameter: hidden stays until shown again.
  void setHidden(bool hidden);
  // The autohide parameter: 0 turns auto-hide off and shows the cursor.
  void setAutoHide(uint32_t ms, uint32_t now);
  // Per frame: hides the cursor once it has not moved for the auto-hide time.
  void frame(uint32_t now);
  // The mouse moved over the game window.
  void pointerMoved(uint32_t now);
  // What init restores: auto-hide off and the cursor shown.
  void reset();

  bool hidden() const { return hidden_; }
  bool shown() const { return shown_; }
  uint32_t autoHide() const { return autoHide_; }
  uint32_t lastMove() const { return lastMove_; }

 private:
  void show(bool visible);

  platform::IWindow* window_ = nullptr;
  bool hidden_ = false;  // hidden by the hide parameter
  bool shown_ = true;    // what the window shows now
  uint32_t autoHide_ = 0;
  uint32_t lastMove_ = 0;
};

}  // namespace velmora
