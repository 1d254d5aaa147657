#pragma once
// Layers read the pointer and the primary button through the engine's input.

#include "display/pointer_input.h"

namespace velmora {

class CInputBase;

class CInputPointer final : public IPointerInput {
 public:
  explicit CInputPointer(CInputBase& input) : input_(&input) {}

  TPoint<int> getPointerPosition() const override;
  bool isPrimaryHeld() const override;
  bool isPrimaryPressed() const override;
  bool isPrimaryClicked() const override;

 private:
  // The queries refresh the pointer, so they are not const on the input.
  CInputBase* input_;
};

}  // namespace velmora
