#pragma once
// The engine's layer-tree node: a layer set with the layer alpha set by tags, an
// attached driver (a video, for example), the tweens started on it and drag suspension.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "display/layer_set.h"

namespace velmora {

// Something driven by a node each frame before it is drawn (a video decoder, ...).
class ILayerAttachment {
 public:
  virtual ~ILayerAttachment() = default;
  virtual void advance() = 0;
  virtual bool isPlaying() const = 0;
};

class CVelmoraLayer final : public CLayerSet {
 public:
  using PathMap = std::map<std::string, std::shared_ptr<CVelmoraLayer>>;

  explicit CVelmoraLayer(std::shared_ptr<IDisplayRenderer> renderer);
  CVelmoraLayer(std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<IDisplayObject> object);
  CVelmoraLayer(std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<ILayer> layer);

  static std::shared_ptr<CVelmoraLayer> createContainer(std::shared_ptr<IDisplayRenderer> renderer);
  static std::shared_ptr<CVelmoraLayer> createObjectHolder(
      std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<IDisplayObject> object);
  static std::shared_ptr<CVelmoraLayer> createLayerHolder(
      std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<ILayer> layer);

  void draw(const CMatrix2D& parent, float parentAlpha) override;
  void drawBack(const CMatrix2D& parent, float parentAlpha) override;

  float getLayerAlpha() const { return layerAlpha_; }
  void setLayerAlpha(float alpha) { layerAlpha_ = alpha; }

  // Fills out with "prefix.name" (or "name" under an empty prefix) for every node below
  // this one, from the back page's children.
  void collectDescendants(const std::string& prefix, PathMap& out) const;
  std::shared_ptr<ILayerAttachment> getAttachment() const { return attachment_; }
  void setAttachment(std::shared_ptr<ILayerAttachment> attachment) {
    attachment_ = std::move(attachment);
  }
  void addTweenId(int id) { tweenIds_.insert(id); }
  const std::set<int>& getTweenIds() const { return tweenIds_; }
  // Stop or finish every tween started on this node (both registry maps), then forget them.
  void stopTweens();
  void finishTweens();
  bool isAttachmentPlaying() const { return attachment_ && attachment_->isPlaying(); }
  void suspendDragging(bool suspend);

 protected:
  std::shared_ptr<CLayerSet> makeEmpty() const override;

 private:
  float layerAlpha_ = 1.0f;
  std::shared_ptr<ILayerAttachment> attachment_;
  std::set<int> tweenIds_;
  std::array<uint8_t, 2> dragHeld_{};
};

}  // namespace velmora
