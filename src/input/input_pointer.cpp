/*
 * Answers a layer's pointer questions by forwarding each one to the wrapped engine input. The
 * position is rounded down to whole game units, and the primary button is the left button.
 */
#include "input/input_pointer.h"

#include <cmath>

#include "input/input_base.h"

namespace velmora {

TPoint<int> CInputPointer::getPointerPosition() const {
  const TPoint<float> p = input_->getPointer();
  // Floor rather than truncation, so -0.5 becomes -1, not 0.
  return TPoint<int>(static_cast<int>(std::floor(p.getX())),
                     static_cast<int>(std::floor(p.getY())));
}

bool CInputPointer::isPrimaryHeld() const { return input_->isDown(CInputBase::kKeyLeftButton); }

bool CInputPointer::isPrimaryPressed() const {
  return input_->isDownEdge(CInputBase::kKeyLeftButton);
}

bool CInputPointer::isPrimaryClicked() const {
  return input_->isDecide(CInputBase::kKeyLeftButton);
}

}  // namespace velmora
