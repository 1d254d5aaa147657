#pragma once
// What layers need from the input state for pointer events: the pointer in game-screen
// pixels and the primary button. The input subsystem implements it in full; the
// settable CPointerInput serves the headless runner and tests.

#include "display/point.h"

namespace velmora {

class IPointerInput {
 public:
  virtual ~IPointerInput() = default;

  virtual TPoint<int> getPointerPosition() const = 0;
  // The primary button is held now.
  virtual bool isPrimaryHeld() const = 0;
  // The primary button went down this frame.
  virtual bool isPrimaryPressed() const = 0;
  // The primary button completed a click this frame.
  virtual bool isPrimaryClicked() const = 0;
};

class CPointerInput final : public IPointerInput {
 public:
  TPoint<int> getPointerPosition() const override { return position_; }
  bool isPrimaryHeld() const override { return held_; }
  bool isPrimaryPressed() const override { return pressed_; }
  bool isPrimaryClicked() const override { return clicked_; }

  void setPointerPosition(int x, int y) { position_ = TPoint<int>(x, y); }
  // Sets the held state and derives this frame's press and click edges from the change.
  void setPrimaryHeld(bool held);
  // Starts a new frame: the edges of the previous one are forgotten.
  void beginFrame();

 private:
  TPoint<int> position_;
  bool held_ = false;
  bool pressed_ = false;
  bool clicked_ = false;
};

// The process-wide pointer input that layers read when they were given none; null until
// an input registers itself.
IPointerInput* currentPointerInput();
void setCurrentPointerInput(IPointerInput* input);

}  // namespace velmora
