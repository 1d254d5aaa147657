#pragma once
// Bitmap layers: a surface with mask, colour key, pointer events and dragging.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "display/display_object.h"
#include "display/point.h"
#include "display/rect.h"

namespace velmora {

class ISurface;
class IPointerInput;

// Pointer event kinds, the index of a layer's handler table.
enum LayerEvent : int {
  kEventClick = 0,
  kEventRollover = 1,
  kEventRollout = 2,
  kEventDragIn = 3,
  kEventDrag = 4,
  kEventDragOut = 5,
  kLayerEventCount = 6,
};

using LayerEventHandler = std::function<void()>;

class ILayer : public virtual IDisplayObject {
 public:
  ~ILayer() override = default;

  virtual std::shared_ptr<ISurface> getSurface() const = 0;
  virtual std::shared_ptr<ISurface> getMask() const = 0;
  virtual int32_t getColorKey() const = 0;
  // (maskVague, maskStep)
  virtual std::pair<int32_t, int32_t> getMaskTransition() const = 0;
  virtual int32_t getClickableThreshold() const = 0;
  virtual bool getDraggable() const = 0;
  virtual TRect<float> getDragArea() const = 0;
  virtual LayerEventHandler getEventHandler(int kind) const = 0;
  virtual bool getEventEnabled(int kind) const = 0;
  virtual void setSurface(std::shared_ptr<ISurface> surface) = 0;
  virtual void setMask(std::shared_ptr<ISurface> mask) = 0;
  virtual void setColorKey(int32_t rgb) = 0;
  virtual void setMaskTransition(int32_t vague, int32_t step) = 0;
  virtual void setClickableThreshold(int32_t threshold) = 0;
  virtual void setDraggable(bool draggable) = 0;
  virtual void setDragArea(const TRect<float>& area) = 0;
  virtual void setEventHandler(int kind, LayerEventHandler handler) = 0;
  virtual void setEventEnabled(int kind, bool enabled) = 0;
  virtual void beginDrag() = 0;
};

class CLayer : public ILayer, public CDisplayObject {
 public:
  CLayer() = default;
  ~CLayer() override = default;

  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  float getRight() const override { return x_ + getWidth() - 1.0f; }
  float getBottom() const override { return y_ + getHeight() - 1.0f; }
  // The clip rectangle's size when one is set, else the surface's; 0 without a surface.
  float getWidth() const override;
  float getHeight() const override;

  std::shared_ptr<ISurface> getSurface() const override { return surface_; }
  std::shared_ptr<ISurface> getMask() const override { return mask_; }
  int32_t getColorKey() const override { return colorKey_; }
  std::pair<int32_t, int32_t> getMaskTransition() const override { return {maskVague_, maskStep_}; }
  int32_t getClickableThreshold() const override { return clickableThreshold_; }
  bool getDraggable() const override { return draggable_; }
  TRect<float> getDragArea() const override { return dragArea_; }
  LayerEventHandler getEventHandler(int kind) const override;
  bool getEventEnabled(int kind) const override;
  void setSurface(std::shared_ptr<ISurface> surface) override;
  void setMask(std::shared_ptr<ISurface> mask) override;
  void setColorKey(int32_t rgb) override;
  void setMaskTransition(int32_t vague, int32_t step) override;
  void setClickableThreshold(int32_t threshold) override { clickableThreshold_ = threshold; }
  void setDraggable(bool draggable) override { draggable_ = draggable; }
  void setDragArea(const TRect<float>& area) override { dragArea_ = area; }
  void setEventHandler(int kind, LayerEventHandler handler) override;
  void setEventEnabled(int kind, bool enabled) override;
  void beginDrag() override;

  // Whether the pointer at (px, py) in screen pixels is over a clickable pixel.
  bool hitTest(const TPoint<int>& pointer) const;

  // The input this layer reads; null means the process-wide current input.
  void setInput(IPointerInput* input) { input_ = input; }
  bool isDragging() const { return dragging_; }

 protected:
  void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
  void copyLayerStateFrom(const CLayer& other);
  // The pictures without a reference count taken per call, for renderers drawing many
  // small layers (every character of a text is one).
  const std::shared_ptr<ISurface>& surfaceRef() const { return surface_; }
  const std::shared_ptr<ISurface>& maskRef() const { return mask_; }

 private:
  IPointerInput* input() const;
  void fire(int kind);
  void refreshInverse();

  std::shared_ptr<ISurface> surface_;
  std::shared_ptr<ISurface> mask_;
  int32_t colorKey_ = 0;
  int32_t maskVague_ = 0;
  int32_t maskStep_ = 0;
  int32_t clickableThreshold_ = 0;
  bool draggable_ = false;
  TRect<float> dragArea_;
  std::array<LayerEventHandler, kLayerEventCount> handlers_;
  std::array<uint8_t, kLayerEventCount> handlerEnabled_{};
  IPointerInput* input_ = nullptr;
  CMatrix2D inverseWorld_;
  bool inverseValid_ = false;
  // Drag state: the pointer and layer position when the drag began.
  bool dragging_ = false;
  TPoint<int> dragPointer_{-1, -1};
  float dragOriginX_ = 0.0f;
  float dragOriginY_ = 0.0f;
  bool wasHit_ = false;
};

}  // namespace velmora
