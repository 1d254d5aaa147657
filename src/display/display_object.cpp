/*
 * Implements the shared property block and the dirty-flag protocol. Each setter stores a value
 * only when it changes and ORs in the bits that change implies. traverse adds bits for a changed
 * parent, rebuilds the world matrix when needed, calls the onUpdate or onDraw hook and records the
 * bits it handled in processedFlags_; commitDirtyFlags clears exactly those. Bounds and hit
 * outlines map the object's width-by-height box through the same composed transform.
 */
#include "display/display_object.h"

#include <cmath>

namespace velmora {

namespace {

// 180 degrees in single precision, as the rotation step uses it.
constexpr float kPi = 3.1415927f;

// Keeps the rotation in the open range (-360, 360): integer division of the truncated
// angle toward zero. Angles too large for an int reduce with fmod, which agrees there.
float reduceDegrees(float deg) {
  // Non-finite angles are stored as given. Example: 725.5 truncates to 725, 725 / 360 = 2, leaving
  // 5.5; -370.0 gives -1 and -10.0, so the sign is kept.
  if (!std::isfinite(deg)) return deg;
  if (std::fabs(deg) < 2147483648.0f) {
    const int whole = static_cast<int>(std::trunc(deg));
    return deg - static_cast<float>((whole / 360) * 360);
  }
  return std::fmod(deg, 360.0f);
}

template <typename T>
bool assign(T& field, T value) {
  // Returns whether the field changed, so setters raise flags only on real changes; a NaN never
  // compares equal and so always counts as a change.
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

std::shared_ptr<IDisplayObject> CDisplayObject::clone(bool copyState) const {
  auto copy = std::make_shared<CDisplayObject>();
  if (copyState) copy->copyStateFrom(*this);
  return copy;
}

void CDisplayObject::copyStateFrom(const CDisplayObject& o) {
  x_ = o.x_;
  y_ = o.y_;
  alpha_ = o.alpha_;
  anchorX_ = o.anchorX_;
  anchorY_ = o.anchorY_;
  xScale_ = o.xScale_;
  yScale_ = o.yScale_;
  rotate_ = o.rotate_;
  reverseX_ = o.reverseX_;
  reverseY_ = o.reverseY_;
  clipRect_ = o.clipRect_;
  layerMode_ = o.layerMode_;
  negative_ = o.negative_;
  grayscale_ = o.grayscale_;
  colorMultiply_ = o.colorMultiply_;
  visible_ = o.visible_;
  dirtyFlags_ = o.dirtyFlags_;
  processedFlags_ = o.processedFlags_;
  worldMatrix_ = o.worldMatrix_;
  parentMatrix_ = o.parentMatrix_;
}

void CDisplayObject::update(const CMatrix2D& parent, float parentAlpha) {
  traverse(parent, parentAlpha, false);
}

void CDisplayObject::draw(const CMatrix2D& parent, float parentAlpha) {
  traverse(parent, parentAlpha, true);
}

uint32_t CDisplayObject::getDirtyFlags() const {
  // A transparent object whose only change is its content has nothing to show.
  if (alpha_ == 0.0f && (dirtyFlags_ & ~static_cast<uint32_t>(kDirtyShape)) == 0) return 0;
  return dirtyFlags_;
}

void CDisplayObject::setX(float v) {
  if (assign(x_, v)) dirtyFlags_ |= kDirtyTransform;
}
void CDisplayObject::setY(float v) {
  if (assign(y_, v)) dirtyFlags_ |= kDirtyTransform;
}
void CDisplayObject::setAlpha(float v) {
  if (assign(alpha_, v)) dirtyFlags_ |= kDirtyAlpha;
}
void CDisplayObject::setAnchorX(float v) {
  if (assign(anchorX_, v)) dirtyFlags_ |= kDirtyTransform;
}
void CDisplayObject::setAnchorY(float v) {
  if (assign(anchorY_, v)) dirtyFlags_ |= kDirtyTransform;
}
void CDisplayObject::setXScale(float v) {
  if (assign(xScale_, v)) dirtyFlags_ |= kDirtyTransform | kDirtyShape;
}
void CDisplayObject::setYScale(float v) {
  if (assign(yScale_, v)) dirtyFlags_ |= kDirtyTransform | kDirtyShape;
}
void CDisplayObject::setRotate(float degrees) {
  // The reduced angle is what is stored and compared, so setRotate(725.5) after setRotate(5.5)
  // changes nothing and raises no flag.
  if (assign(rotate_, reduceDegrees(degrees))) dirtyFlags_ |= kDirtyTransform | kDirtyShape;
}
void CDisplayObject::setReverseX(bool v) {
  if (assign(reverseX_, v)) dirtyFlags_ |= kDirtyTransform | kDirtyShape;
}
void CDisplayObject::setReverseY(bool v) {
  if (assign(reverseY_, v)) dirtyFlags_ |= kDirtyTransform | kDirtyShape;
}
void CDisplayObject::setClipRect(const TRect<float>& rect) {
  if (assign(clipRect_, rect)) dirtyFlags_ |= kDirtyShape;
}
void CDisplayObject::setLayerMode(int32_t mode) {
  if (!assign(layerMode_, mode)) return;
  dirtyFlags_ |= kDirtyBlend;
  if (mode == 3) dirtyFlags_ |= kDirtyBlendBackdrop;
}
void CDisplayObject::setNegative(bool v) {
  if (assign(negative_, v)) dirtyFlags_ |= kDirtyShape;
}
void CDisplayObject::setGrayscale(bool v) {
  if (assign(grayscale_, v)) dirtyFlags_ |= kDirtyShape;
}
void CDisplayObject::setColorMultiply(uint32_t argb) {
  if (assign(colorMultiply_, argb)) dirtyFlags_ |= kDirtyShape;
}
void CDisplayObject::setVisible(bool v) {
  if (assign(visible_, v)) dirtyFlags_ |= kDirtyVisibility;
}

void CDisplayObject::composeLocalTransform(CMatrix2D& m) const {
  // The anchor is the pivot: translate to the position and then the anchor, rotate, scale and
  // mirror, then translate back by the anchor, snapping after each step.
  m.translate(x_, y_);
  m.snap();
  m.translate(anchorX_, anchorY_);
  m.snap();
  // At 90 degrees cos is about 0 and sin about 1, so a becomes the old b and b becomes the old -a.
  const float theta = rotate_ / 180.0f * kPi;
  const double cs = std::cos(static_cast<double>(theta));
  const double sn = std::sin(static_cast<double>(theta));
  const float a = m.a, b = m.b, c = m.c, d = m.d;
  m.a = static_cast<float>(a * cs + b * sn);
  m.b = static_cast<float>(b * cs - a * sn);
  m.c = static_cast<float>(c * cs + d * sn);
  m.d = static_cast<float>(d * cs - c * sn);
  m.snap();
  // a and c weigh local x, as the drag shift in CLayer shows, so the x settings act on them and
  // the y settings on b and d.
  m.a *= xScale_;
  m.c *= xScale_;
  m.b *= yScale_;
  m.d *= yScale_;
  m.snap();
  if (reverseX_) {
    m.a = -m.a;
    m.c = -m.c;
    m.snap();
  }
  if (reverseY_) {
    m.b = -m.b;
    m.d = -m.d;
    m.snap();
  }
  m.translate(-anchorX_, -anchorY_);
  m.snap();
}

void CDisplayObject::traverse(const CMatrix2D& parent, float parentAlpha, bool drawing) {
  // A scale of zero or below skips the whole pass: no matrix rebuild, no hook and no processed
  // bits, so commit clears nothing for this object.
  if (xScale_ <= 0.0f || yScale_ <= 0.0f) return;
  uint32_t flags = dirtyFlags_;
  if (parent != parentMatrix_) {
    flags |= kDirtyTransform;
    // A parent that was only translated just moves this object; a different linear part also marks
    // the shape dirty.
    if (!parent.hasSameLinearPart(parentMatrix_)) flags |= kDirtyShape;
    parentMatrix_ = parent;
  }
  if (flags & kDirtyTransform) updateWorldMatrix();
  // Visibility counts as handled even for a hidden object, which returns before alpha, blend or
  // shape are marked.
  processedFlags_ |= kDirtyVisibility;
  if (!visible_) return;
  const float a = alpha_ * parentAlpha;
  if (!drawing) {
    onUpdate(worldMatrix_, a, flags);
    return;
  }
  // Below kEpsilon nothing is drawn and kDirtyShape stays pending, while the alpha and blend bits
  // are still marked handled.
  if (a >= CMatrix2D::kEpsilon) {
    onDraw(worldMatrix_, a, flags);
    processedFlags_ |= kDirtyShape;
  }
  processedFlags_ |= kDirtyAlpha | kDirtyBlend;
}

void CDisplayObject::updateWorldMatrix() {
  worldMatrix_ = parentMatrix_;
  composeLocalTransform(worldMatrix_);
  processedFlags_ |= kDirtyTransform;
}

void CDisplayObject::onUpdate(const CMatrix2D&, float, uint32_t) {}
void CDisplayObject::onDraw(const CMatrix2D&, float, uint32_t) {}

void CDisplayObject::expandBounds(TRect<float>& bounds, const CMatrix2D& m, bool mIsWorld) {
  const float w = getWidth();
  const float h = getHeight();
  if (w == 0.0f || h == 0.0f) return;
  CMatrix2D world = m;
  if (!mIsWorld) composeLocalTransform(world);
  // Corners use w - 1 and h - 1, the last pixel, as CLayer::getRight does; a 10 by 4 box under an
  // identity matrix reaches (0, 0) to (9, 3).
  const float corners[4][2] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  for (const auto& corner : corners) {
    float px = 0, py = 0;
    world.transform(corner[0], corner[1], px, py);
    if (px < bounds.getLeft()) bounds.setLeft(px);
    if (px > bounds.getRight()) bounds.setRight(px);
    if (py < bounds.getTop()) bounds.setTop(py);
    if (py > bounds.getBottom()) bounds.setBottom(py);
  }
}

void CDisplayObject::collectHitPolygons(HitPolygonList& list, const CMatrix2D& m, bool mIsWorld) {
  const float w = getWidth();
  const float h = getHeight();
  if (w == 0.0f || h == 0.0f) return;
  CMatrix2D world = m;
  if (!mIsWorld) composeLocalTransform(world);
  // Unlike expandBounds, the outline reaches w and h and covers the whole last pixel.
  const TRect<float> r(0, 0, w, h);
  const float corners[4][2] = {{r.getLeft(), r.getTop()},
                               {r.getRight(), r.getTop()},
                               {r.getRight(), r.getBottom()},
                               {r.getLeft(), r.getBottom()}};
  HitPolygon polygon;
  for (const auto& corner : corners) {
    float px = 0, py = 0;
    world.transform(corner[0], corner[1], px, py);
    polygon.outer().emplace_back(px, py);
  }
  // Repeating the first point closes the ring.
  polygon.outer().push_back(polygon.outer().front());
  list.push_back(std::move(polygon));
}

void CDisplayObject::commitDirtyFlags() {
  // Bits that no pass handled, such as a transparent object's pending shape, stay for the next
  // frame.
  dirtyFlags_ &= ~processedFlags_;
  processedFlags_ = 0;
}

}  // namespace velmora
