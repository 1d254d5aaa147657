#include "display/layer.h"

#include <algorithm>
#include <cmath>

#include "display/pointer_input.h"
#include "display/surface.h"

namespace velmora {

namespace {

bool isLoaded(const std::shared_ptr<ISurface>& surface) {
  return surface && surface->getWidth() > 0 && surface->getHeight() > 0;
}

bool validKind(int kind) { return kind >= 0 && kind < kLayerEventCount; }

// Alpha of a surface pixel: opaque surfaces ignore their top byte and grey surfaces are
// their own alpha.
uint32_t pixelAlpha(const ISurface& surface, const TPoint<int>& at) {
  const uint32_t value = surface.getPixel(at);
  switch (surface.getFormat()) {
    case kSurfaceGray8:
      return value & 0xFF;
    case kSurfaceRgb32:
      return 0xFF;
    default:
      return value >> 24;
  }
}

}  // namespace

std::shared_ptr<IDisplayObject> CLayer::clone(bool copyState) const {
  auto copy = std::make_shared<CLayer>();
  if (copyState) copy->copyLayerStateFrom(*this);
  return copy;
}

void CLayer::copyLayerStateFrom(const CLayer& o) {
  copyStateFrom(o);
  surface_ = o.surface_;
  mask_ = o.mask_;
  colorKey_ = o.colorKey_;
  maskVague_ = o.maskVague_;
  maskStep_ = o.maskStep_;
  clickableThreshold_ = o.clickableThreshold_;
  draggable_ = o.draggable_;
  dragArea_ = o.dragArea_;
  handlers_ = o.handlers_;
  handlerEnabled_ = o.handlerEnabled_;
  input_ = o.input_;
  // The pointer's state goes with the copy: a handler that edits its own layer forks the
  // page, and the copy shown after the flip must not see the pointer arrive again or lose
  // the drag in progress.
  dragging_ = o.dragging_;
  dragPointer_ = o.dragPointer_;
  dragOriginX_ = o.dragOriginX_;
  dragOriginY_ = o.dragOriginY_;
  wasHit_ = o.wasHit_;
}

float CLayer::getWidth() const {
  if (clipRect_.getWidth() > 0 && clipRect_.getHeight() > 0) return clipRect_.getWidth();
  return surface_ ? static_cast<float>(surface_->getWidth()) : 0.0f;
}

float CLayer::getHeight() const {
  if (clipRect_.getWidth() > 0 && clipRect_.getHeight() > 0) return clipRect_.getHeight();
  return surface_ ? static_cast<float>(surface_->getHeight()) : 0.0f;
}

LayerEventHandler CLayer::getEventHandler(int kind) const {
  return validKind(kind) ? handlers_[kind] : LayerEventHandler();
}

bool CLayer::getEventEnabled(int kind) const {
  return validKind(kind) && handlerEnabled_[kind] != 0;
}

void CLayer::setSurface(std::shared_ptr<ISurface> surface) {
  surface_ = std::move(surface);
  mask_.reset();
  // With a colour key the new pixels must be keyed again.
  dirtyFlags_ |= layerMode_ == 3 ? (kDirtyShape | kDirtyBlendBackdrop) : kDirtyShape;
}

void CLayer::setMask(std::shared_ptr<ISurface> mask) {
  if (!mask) {
    // Clearing is always allowed, so a render target can lose a mask it no longer has.
    if (mask_) {
      mask_.reset();
      dirtyFlags_ |= kDirtyShape;
    }
    return;
  }
  if (!isLoaded(surface_) || !isLoaded(mask)) return;
  if (mask->getWidth() != surface_->getWidth() || mask->getHeight() != surface_->getHeight()) {
    return;
  }
  mask_ = std::move(mask);
  dirtyFlags_ |= kDirtyShape;
}

void CLayer::setColorKey(int32_t rgb) {
  colorKey_ = rgb;
  dirtyFlags_ |= kDirtyBlendBackdrop;
}

void CLayer::setMaskTransition(int32_t vague, int32_t step) {
  maskVague_ = vague;
  maskStep_ = step;
  dirtyFlags_ |= kDirtyShape;
}

void CLayer::setEventHandler(int kind, LayerEventHandler handler) {
  if (validKind(kind)) handlers_[kind] = std::move(handler);
}

void CLayer::setEventEnabled(int kind, bool enabled) {
  if (validKind(kind)) handlerEnabled_[kind] = enabled ? 1 : 0;
}

IPointerInput* CLayer::input() const { return input_ ? input_ : currentPointerInput(); }

void CLayer::fire(int kind) {
  if (!handlerEnabled_[kind] || !handlers_[kind]) return;
  // A copy, so a handler that rebinds or clears itself is still called safely.
  LayerEventHandler handler = handlers_[kind];
  handler();
}

void CLayer::beginDrag() {
  if (!draggable_) return;
  fire(kEventDragIn);
  const IPointerInput* in = input();
  dragPointer_ = in ? in->getPointerPosition() : TPoint<int>(0, 0);
  dragOriginX_ = x_;
  dragOriginY_ = y_;
  dragging_ = true;
}

void CLayer::refreshInverse() { inverseValid_ = !worldMatrix_.invert(inverseWorld_); }

bool CLayer::hitTest(const TPoint<int>& pointer) const {
  if (!inverseValid_ || !isLoaded(surface_)) return false;
  float u = 0, v = 0;
  inverseWorld_.transform(static_cast<float>(pointer.getX()) + 0.5f,
                          static_cast<float>(pointer.getY()) + 0.5f, u, v);
  if (!(u >= 0.0f) || !(v >= 0.0f) || u >= getWidth() || v >= getHeight()) return false;
  const float sx = clipRect_.getWidth() > 0 && clipRect_.getHeight() > 0 ? clipRect_.getLeft() : 0;
  const float sy = clipRect_.getWidth() > 0 && clipRect_.getHeight() > 0 ? clipRect_.getTop() : 0;
  const float fx = sx + u;
  const float fy = sy + v;
  if (!(fx >= 0.0f) || !(fy >= 0.0f) || fx >= static_cast<float>(surface_->getWidth()) ||
      fy >= static_cast<float>(surface_->getHeight())) {
    return false;
  }
  if (clickableThreshold_ == 0) return true;
  const TPoint<int> at(static_cast<int>(fx), static_cast<int>(fy));
  return pixelAlpha(*surface_, at) >= static_cast<uint32_t>(std::max(clickableThreshold_, 0));
}

void CLayer::onUpdate(const CMatrix2D&, float, uint32_t) {
  // Every update: a move made after the last update may already have been taken, and its
  // dirty flag cleared, by the draw pass, so the flags cannot tell a stale inverse.
  refreshInverse();
  const bool listens = draggable_ || (handlerEnabled_[kEventClick] && handlers_[kEventClick]) ||
                       (handlerEnabled_[kEventRollover] && handlers_[kEventRollover]) ||
                       (handlerEnabled_[kEventRollout] && handlers_[kEventRollout]);
  if (!listens) return;
  const IPointerInput* in = input();
  if (!in) return;
  const TPoint<int> pointer = in->getPointerPosition();
  const bool hit = hitTest(pointer);
  if (hit && !draggable_ && in->isPrimaryClicked()) fire(kEventClick);
  if (hit && !wasHit_) fire(kEventRollover);
  if (!hit && wasHit_) fire(kEventRollout);
  if (draggable_) {
    if (dragging_) {
      float nx = dragOriginX_ + static_cast<float>(pointer.getX() - dragPointer_.getX());
      float ny = dragOriginY_ + static_cast<float>(pointer.getY() - dragPointer_.getY());
      if (!dragArea_.isZero()) {
        // min/max rather than clamp: a reversed area must not be undefined behaviour.
        nx = std::min(std::max(nx, dragArea_.getLeft()), dragArea_.getRight());
        ny = std::min(std::max(ny, dragArea_.getTop()), dragArea_.getBottom());
      }
      // Move the drawn position this frame too; the shift is in the parent's space.
      const float dx = nx - x_;
      const float dy = ny - y_;
      worldMatrix_.tx += parentMatrix_.a * dx + parentMatrix_.b * dy;
      worldMatrix_.ty += parentMatrix_.c * dx + parentMatrix_.d * dy;
      refreshInverse();
      setX(nx);
      setY(ny);
      if (!in->isPrimaryHeld()) {
        dragging_ = false;
        dragPointer_ = TPoint<int>(-1, -1);
        fire(kEventDragOut);
      } else {
        fire(kEventDrag);
      }
    } else if (hit && in->isPrimaryPressed()) {
      beginDrag();
    }
  }
  wasHit_ = hit;
}

}  // namespace velmora
