/*
 * Wraps a surface so that create checks the picture's byte size against a fixed allowance before
 * the wrapped surface allocates, and records why a create failed.
 */
#include "image/picture_budget.h"

namespace velmora {

int64_t pictureBytes(int64_t width, int64_t height, int32_t format) {
  if (width <= 0 || height <= 0) return 0;
  // A 100x50 four-byte picture asks 20000 bytes; non-positive sizes ask 0.
  return width * height * (format == kSurfaceGray8 ? 1 : 4);
}

bool CBudgetedSurface::create(int32_t width, int32_t height, int32_t format, bool renderTarget) {
  requested_ = pictureBytes(width, height, format);
  if (requested_ > allowance_) {
    refusal_ = PictureRefusal::kOverBudget;
    return true;
  }
  refusal_ = PictureRefusal::kNone;
  if (inner_->create(width, height, format, renderTarget)) {
    // Sizes and formats the surface accepts failed only for want of memory.
    if (requested_ > 0 && format >= kSurfaceGray8 && format <= kSurfaceArgb32) {
      refusal_ = PictureRefusal::kNoMemory;
    }
    return true;
  }
  return false;
}

}  // namespace velmora
