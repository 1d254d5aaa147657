/*
 * Declares the dirty-flag bits, the abstract display-object interface and CDisplayObject, which
 * holds every property with its default and implements the interface. IDisplayObject is a virtual
 * base, so CLayer, deriving from both ILayer and CDisplayObject, holds one copy of it. Subclasses
 * supply size and the onUpdate and onDraw hooks, while traversal and flag bookkeeping stay in the
 * base. A frame's update and draw passes come before commitDirtyFlags, which clears what they
 * recorded.
 */
#pragma once
// The property block every drawable carries, its world transform and the dirty-flag
// protocol that tells renderers what changed since the last frame.

#include <cstdint>
#include <memory>

#include "display/hit_polygon.h"
#include "display/matrix_2d.h"
#include "display/rect.h"

namespace velmora {

// Dirty-flag bits (dirtyFlags / processedFlags).
enum DirtyFlag : uint32_t {
  // Raised by position, anchor, scale, rotation, mirroring or a changed parent matrix; it makes
  // traverse rebuild the world matrix.
  kDirtyTransform = 0x01,
  // Raised by setAlpha; every draw pass marks it handled, even one that draws nothing.
  kDirtyAlpha = 0x02,
  // Content or appearance changed: scale, rotation, mirroring, clip, colour settings, a new frame,
  // surface or mask, or a parent with a new linear part. It is handled only when onDraw actually
  // ran.
  kDirtyShape = 0x04,
  // Raised by any change of layer mode.
  kDirtyBlend = 0x08,
  // Raised for layer mode 3, a colour key, or a new surface in mode 3; traverse never marks it
  // handled.
  kDirtyBlendBackdrop = 0x10,
  // Raised by setVisible; every traversal that passes the scale check marks it handled.
  kDirtyVisibility = 0x20,
};

class IDisplayObject {
 public:
  virtual ~IDisplayObject() = default;

  // With copyState false the copy has only default properties.
  virtual std::shared_ptr<IDisplayObject> clone(bool copyState) const = 0;
  virtual void update(const CMatrix2D& parent, float parentAlpha) = 0;
  virtual void draw(const CMatrix2D& parent, float parentAlpha) = 0;
  virtual float getX() const = 0;
  virtual float getY() const = 0;
  virtual float getRight() const = 0;
  virtual float getBottom() const = 0;
  virtual float getWidth() const = 0;
  virtual float getHeight() const = 0;
  virtual float getAlpha() const = 0;
  virtual float getAnchorX() const = 0;
  virtual float getAnchorY() const = 0;
  virtual float getXScale() const = 0;
  virtual float getYScale() const = 0;
  virtual float getRotate() const = 0;
  virtual bool getReverseX() const = 0;
  virtual bool getReverseY() const = 0;
  virtual const TRect<float>& getClipRect() const = 0;
  virtual int32_t getLayerMode() const = 0;
  virtual bool getNegative() const = 0;
  virtual bool getGrayscale() const = 0;
  virtual uint32_t getColorMultiply() const = 0;
  virtual bool getVisible() const = 0;
  virtual uint32_t getDirtyFlags() const = 0;
  virtual void setX(float v) = 0;
  virtual void setY(float v) = 0;
  virtual void setAlpha(float v) = 0;
  virtual void setAnchorX(float v) = 0;
  virtual void setAnchorY(float v) = 0;
  virtual void setXScale(float v) = 0;
  virtual void setYScale(float v) = 0;
  virtual void setRotate(float degrees) = 0;
  virtual void setReverseX(bool v) = 0;
  virtual void setReverseY(bool v) = 0;
  virtual void setClipRect(const TRect<float>& rect) = 0;
  virtual void setLayerMode(int32_t mode) = 0;
  virtual void setNegative(bool v) = 0;
  virtual void setGrayscale(bool v) = 0;
  virtual void setColorMultiply(uint32_t argb) = 0;
  virtual void setVisible(bool v) = 0;
  virtual void addDirtyFlags(uint32_t bits) = 0;
  // With mIsWorld false, m is the parent matrix and the object's local transform is composed onto
  // it first.
  virtual void expandBounds(TRect<float>& bounds, const CMatrix2D& m, bool mIsWorld) = 0;
  virtual void collectHitPolygons(HitPolygonList& list, const CMatrix2D& m, bool mIsWorld) = 0;
  virtual void commitDirtyFlags() = 0;
};

class CDisplayObject : public virtual IDisplayObject {
 public:
  CDisplayObject() = default;
  ~CDisplayObject() override = default;

  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  void update(const CMatrix2D& parent, float parentAlpha) override;
  void draw(const CMatrix2D& parent, float parentAlpha) override;
  float getX() const override { return x_; }
  float getY() const override { return y_; }
  // The base has no size, so expandBounds and collectHitPolygons add nothing for a plain
  // CDisplayObject.
  float getRight() const override { return 0.0f; }
  float getBottom() const override { return 0.0f; }
  float getWidth() const override { return 0.0f; }
  float getHeight() const override { return 0.0f; }
  float getAlpha() const override { return alpha_; }
  float getAnchorX() const override { return anchorX_; }
  float getAnchorY() const override { return anchorY_; }
  float getXScale() const override { return xScale_; }
  float getYScale() const override { return yScale_; }
  float getRotate() const override { return rotate_; }
  bool getReverseX() const override { return reverseX_; }
  bool getReverseY() const override { return reverseY_; }
  const TRect<float>& getClipRect() const override { return clipRect_; }
  int32_t getLayerMode() const override { return layerMode_; }
  bool getNegative() const override { return negative_; }
  bool getGrayscale() const override { return grayscale_; }
  uint32_t getColorMultiply() const override { return colorMultiply_; }
  bool getVisible() const override { return visible_; }
  uint32_t getDirtyFlags() const override;
  void setX(float v) override;
  void setY(float v) override;
  void setAlpha(float v) override;
  void setAnchorX(float v) override;
  void setAnchorY(float v) override;
  void setXScale(float v) override;
  void setYScale(float v) override;
  void setRotate(float degrees) override;
  void setReverseX(bool v) override;
  void setReverseY(bool v) override;
  void setClipRect(const TRect<float>& rect) override;
  void setLayerMode(int32_t mode) override;
  void setNegative(bool v) override;
  void setGrayscale(bool v) override;
  void setColorMultiply(uint32_t argb) override;
  void setVisible(bool v) override;
  void addDirtyFlags(uint32_t bits) override { dirtyFlags_ |= bits; }
  void expandBounds(TRect<float>& bounds, const CMatrix2D& m, bool mIsWorld) override;
  void collectHitPolygons(HitPolygonList& list, const CMatrix2D& m, bool mIsWorld) override;
  void commitDirtyFlags() override;

  virtual void composeLocalTransform(CMatrix2D& m) const;
  virtual void traverse(const CMatrix2D& parent, float parentAlpha, bool drawing);
  virtual void updateWorldMatrix();
  virtual void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags);
  virtual void onDraw(const CMatrix2D& world, float alpha, uint32_t flags);

  const CMatrix2D& getWorldMatrix() const { return worldMatrix_; }
  const CMatrix2D& getParentMatrix() const { return parentMatrix_; }
  uint32_t getProcessedFlags() const { return processedFlags_; }

 protected:
  // Copies every field of the property block (used by clone with state).
  void copyStateFrom(const CDisplayObject& other);

  float x_ = 0.0f;
  float y_ = 0.0f;
  float alpha_ = 1.0f;
  float anchorX_ = 0.0f;
  float anchorY_ = 0.0f;
  float xScale_ = 1.0f;
  float yScale_ = 1.0f;
  float rotate_ = 0.0f;
  bool reverseX_ = false;
  bool reverseY_ = false;
  // A clip with zero width or height counts as no clip in CLayer.
  TRect<float> clipRect_;
  int32_t layerMode_ = 0;
  bool negative_ = false;
  bool grayscale_ = false;
  uint32_t colorMultiply_ = 0;
  bool visible_ = true;
  // Starts with transform and shape pending, so the first traversal builds the world matrix and
  // the first draw treats the content as new.
  uint32_t dirtyFlags_ = kDirtyTransform | kDirtyShape;
  // Bits handled by the passes since the last commit; commitDirtyFlags removes them from
  // dirtyFlags_ and resets this to 0.
  uint32_t processedFlags_ = 0;
  // The parent matrix with the local transform composed onto it; current after a traversal that
  // saw kDirtyTransform.
  CMatrix2D worldMatrix_;
  // The parent matrix from the last traversal, compared with the next one to detect a moved or
  // reshaped parent; CLayer's drag shift also reads it.
  CMatrix2D parentMatrix_;
};

}  // namespace velmora
