#pragma once
// A node of the layer tree: a container of named children, a holder of one display
// object or a holder of one bitmap layer, each with a fore page (shown) and a back
// page (edited) that share one copy until the first edit forks them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "display/display_object.h"
#include "display/layer.h"
#include "display/layer_name.h"

namespace velmora {

class CVelmoraLayer;
class IDisplayRenderer;
class ISurface;

enum LayerSetKind : int32_t { kLayerContainer = 0, kLayerObjectHolder = 1, kLayerHolder = 2 };

class CLayerSet : public ILayer {
 public:
  using ChildMap = std::map<std::string, std::shared_ptr<CVelmoraLayer>, CLayerNameLess>;

  // The transform and display properties of one page of a container.
  class CPropertyHolder final : public CDisplayObject {
   public:
    explicit CPropertyHolder(CLayerSet* owner) : owner_(owner) {}
    std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
    void copyFrom(const CPropertyHolder& other) { copyStateFrom(other); }
    // Cuts the link to a set that released or destroyed this page.
    void detach() { owner_ = nullptr; }
    void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
    void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;

   private:
    CLayerSet* owner_;
  };

  // A container (kind 0).
  explicit CLayerSet(std::shared_ptr<IDisplayRenderer> renderer);
  // An object holder (kind 1) around a display object.
  CLayerSet(std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<IDisplayObject> object);
  // A layer holder (kind 2) around a bitmap layer.
  CLayerSet(std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<ILayer> layer);
  CLayerSet(const CLayerSet&) = delete;
  CLayerSet& operator=(const CLayerSet&) = delete;
  ~CLayerSet() override;

  // IDisplayObject: getters read the fore page, setters write both pages.
  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  void update(const CMatrix2D& parent, float parentAlpha) override;
  void draw(const CMatrix2D& parent, float parentAlpha) override;
  float getX() const override { return fore().getX(); }
  float getY() const override { return fore().getY(); }
  float getRight() const override { return fore().getRight(); }
  float getBottom() const override { return fore().getBottom(); }
  float getWidth() const override { return fore().getWidth(); }
  float getHeight() const override { return fore().getHeight(); }
  float getAlpha() const override { return fore().getAlpha(); }
  float getAnchorX() const override { return fore().getAnchorX(); }
  float getAnchorY() const override { return fore().getAnchorY(); }
  float getXScale() const override { return fore().getXScale(); }
  float getYScale() const override { return fore().getYScale(); }
  float getRotate() const override { return fore().getRotate(); }
  bool getReverseX() const override { return fore().getReverseX(); }
  bool getReverseY() const override { return fore().getReverseY(); }
  const TRect<float>& getClipRect() const override { return fore().getClipRect(); }
  int32_t getLayerMode() const override { return fore().getLayerMode(); }
  bool getNegative() const override { return fore().getNegative(); }
  bool getGrayscale() const override { return fore().getGrayscale(); }
  uint32_t getColorMultiply() const override { return fore().getColorMultiply(); }
  bool getVisible() const override { return fore().getVisible(); }
  uint32_t getDirtyFlags() const override { return fore().getDirtyFlags(); }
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
  void addDirtyFlags(uint32_t bits) override;
  void expandBounds(TRect<float>& bounds, const CMatrix2D& m, bool mIsWorld) override;
  void collectHitPolygons(HitPolygonList& list, const CMatrix2D& m, bool mIsWorld) override;
  void commitDirtyFlags() override;

  // ILayer: a layer holder forwards to its layer, a container keeps the render target's
  // surface and mask, an object holder has no bitmap.
  std::shared_ptr<ISurface> getSurface() const override;
  std::shared_ptr<ISurface> getMask() const override;
  int32_t getColorKey() const override;
  std::pair<int32_t, int32_t> getMaskTransition() const override;
  int32_t getClickableThreshold() const override;
  bool getDraggable() const override;
  TRect<float> getDragArea() const override;
  LayerEventHandler getEventHandler(int kind) const override;
  bool getEventEnabled(int kind) const override;
  void setSurface(std::shared_ptr<ISurface> surface) override;
  void setMask(std::shared_ptr<ISurface> mask) override;
  void setColorKey(int32_t rgb) override;
  void setMaskTransition(int32_t vague, int32_t step) override;
  void setClickableThreshold(int32_t threshold) override;
  void setDraggable(bool draggable) override;
  void setDragArea(const TRect<float>& area) override;
  void setEventHandler(int kind, LayerEventHandler handler) override;
  void setEventEnabled(int kind, bool enabled) override;
  void beginDrag() override;

  virtual void updateBack(const CMatrix2D& parent, float parentAlpha);
  virtual void drawBack(const CMatrix2D& parent, float parentAlpha);
  int32_t getKind() const { return kind_; }
  std::shared_ptr<IDisplayObject> getBackProps() const { return props_[propsBack_]; }
  // The wrapped layer of the fore / back page (layer holders only).
  std::shared_ptr<ILayer> getForeContent() const { return content_[propsFore_]; }
  std::shared_ptr<ILayer> getBackContent() const { return content_[propsBack_]; }
  // Copy-on-write of the back page's properties; returns them.
  std::shared_ptr<IDisplayObject> forkBack();
  std::shared_ptr<CVelmoraLayer> find(std::string_view path) const;
  const ChildMap& getForeChildren() const { return children_[childrenFore_]; }
  const ChildMap& getBackChildren() const { return children_[childrenBack_]; }
  bool isChanged(bool back) const;
  void setChild(std::string_view path, std::shared_ptr<CVelmoraLayer> node);
  // setChild on the page shown as well as the page edited: for a node the engine lends out
  // and takes back while the scenario's pages stay as they are (the click-wait glyph).
  void setChildOnBothPages(std::string_view path, std::shared_ptr<CVelmoraLayer> node);
  void setIntermediateRender(bool on);
  void setIntermediateMode(int32_t mode);
  int32_t getIntermediateMode() const { return intermediateMode_; }
  bool hasIntermediateRender() const { return renderTarget_[0] != nullptr; }
  void expandBoundsBack(TRect<float>& bounds, const CMatrix2D& m, bool mIsWorld);
  void collectHitPolygonsBack(HitPolygonList& list, const CMatrix2D& m, bool mIsWorld);
  virtual void flip();
  virtual void onSetUpdate(const CMatrix2D& world, float alpha);
  virtual void onSetDraw(const CMatrix2D& world, float alpha);
  void expandBoundsOfChildren(TRect<float>& bounds, const CMatrix2D& world);
  void collectHitPolygonsOfChildren(HitPolygonList& list, const CMatrix2D& world);

  bool isBackMode() const { return backMode_; }
  bool pagesShared() const { return propsFore_ == propsBack_; }
  bool childrenShared() const { return childrenFore_ == childrenBack_; }
  std::shared_ptr<IDisplayRenderer> getRenderer() const { return renderer_; }
  uint32_t getRerender() const { return rerender_; }

 protected:
  // Makes a new empty node of this node's own class (clone without state).
  virtual std::shared_ptr<CLayerSet> makeEmpty() const = 0;
  const IDisplayObject& fore() const { return *props_[propsFore_]; }
  // Applies f to the fore page and, when the pages differ, to the back page.
  template <typename F>
  void forBothProps(F&& f) {
    f(*props_[propsFore_]);
    if (propsBack_ != propsFore_) f(*props_[propsBack_]);
  }
  template <typename F>
  void forBothContents(F&& f) const {
    if (content_[propsFore_]) f(*content_[propsFore_]);
    if (propsBack_ != propsFore_ && content_[propsBack_]) f(*content_[propsBack_]);
  }
  void copyForeFrom(const CLayerSet& other);
  void forkChildren();
  void detachHolder(int page);
  // Whether target is this node or lies anywhere below it (either page).
  bool reaches(const CLayerSet* target) const;
  void drawChildren(const CMatrix2D& world, float alpha);
  const ChildMap& currentChildren() const {
    return children_[backMode_ ? childrenBack_ : childrenFore_];
  }
  CPropertyHolder* holder(int page) const;

  std::shared_ptr<IDisplayRenderer> renderer_;
  int32_t kind_ = kLayerContainer;
  std::shared_ptr<IDisplayObject> props_[2];
  std::shared_ptr<ILayer> content_[2];
  ChildMap children_[2];
  int32_t propsFore_ = 0;
  int32_t propsBack_ = 0;
  int32_t childrenFore_ = 0;
  int32_t childrenBack_ = 0;
  std::shared_ptr<ILayer> renderTarget_[2];
  int32_t intermediateMode_ = 2;
  std::shared_ptr<ISurface> intermediateMask_;
  uint32_t rerender_ = 0;
  bool backMode_ = false;
  // Bumped on every change of a children map, so a traversal notices edits made by
  // event handlers it called.
  uint64_t childrenGeneration_ = 0;
};

}  // namespace velmora
