/*
 * Extends CLayerSet in four ways: it advances an attachment before each draw, collects descendants
 * under dotted paths, stops or finishes the node's tweens by id through the shared registry, and
 * suspends dragging. Suspension records which pages it turned off, so that resuming restores only
 * those.
 */
#include "display/velmora_layer.h"

#include <vector>

#include "display/tween/tween_registry.h"

namespace velmora {

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<IDisplayRenderer> renderer)
    : CLayerSet(std::move(renderer)) {}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<IDisplayRenderer> renderer,
                             std::shared_ptr<IDisplayObject> object)
    : CLayerSet(std::move(renderer), std::move(object)) {}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<IDisplayRenderer> renderer,
                             std::shared_ptr<ILayer> layer)
    : CLayerSet(std::move(renderer), std::move(layer)) {}

std::shared_ptr<CVelmoraLayer> CVelmoraLayer::createContainer(
    std::shared_ptr<IDisplayRenderer> renderer) {
  return std::make_shared<CVelmoraLayer>(std::move(renderer));
}

std::shared_ptr<CVelmoraLayer> CVelmoraLayer::createObjectHolder(
    std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<IDisplayObject> object) {
  return std::make_shared<CVelmoraLayer>(std::move(renderer), std::move(object));
}

std::shared_ptr<CVelmoraLayer> CVelmoraLayer::createLayerHolder(
    std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<ILayer> layer) {
  return std::make_shared<CVelmoraLayer>(std::move(renderer), std::move(layer));
}

// Returns an empty node of this same class that shares this node's renderer.
std::shared_ptr<CLayerSet> CVelmoraLayer::makeEmpty() const {
  return std::make_shared<CVelmoraLayer>(renderer_);
}

void CVelmoraLayer::draw(const CMatrix2D& parent, float parentAlpha) {
  // The attachment advances once per draw call, before the base class draws; drawBack does the
  // same for the back side.
  if (attachment_) attachment_->advance();
  CLayerSet::draw(parent, parentAlpha);
}

void CVelmoraLayer::drawBack(const CMatrix2D& parent, float parentAlpha) {
  if (attachment_) attachment_->advance();
  CLayerSet::drawBack(parent, parentAlpha);
}

void CVelmoraLayer::collectDescendants(const std::string& prefix, PathMap& out) const {
  for (const auto& [name, child] : getBackChildren()) {
    // Paths join names with dots: prefix "menu" and child "ok" give "menu.ok", while an empty
    // prefix leaves the bare name.
    std::string path = prefix.empty() ? name : prefix + "." + name;
    out[path] = child;
    child->collectDescendants(path, out);
  }
}

void CVelmoraLayer::stopTweens() {
  // Taken out first: a stopped tween's owner may start new tweens on this node.
  std::set<int> ids;
  ids.swap(tweenIds_);
  for (int id : ids) {
    // Ids whose tween the registry no longer holds are skipped. The node's id set stays empty
    // unless a stopped tween's owner adds new ones.
    if (std::shared_ptr<ITween> tween = tweenRegistry().find(id)) tween->stop();
  }
}

void CVelmoraLayer::finishTweens() {
  std::set<int> ids;
  // Same order as stopTweens, so completions that start tweens on this node add them to a fresh
  // set.
  ids.swap(tweenIds_);
  for (int id : ids) {
    if (std::shared_ptr<ITween> tween = tweenRegistry().find(id)) tween->finish();
  }
}

void CVelmoraLayer::suspendDragging(bool suspend) {
  // Containers pass the request to each of their fore children.
  if (kind_ == kLayerContainer) {
    for (const auto& [name, child] : getForeChildren()) child->suspendDragging(suspend);
    return;
  }
  if (kind_ != kLayerHolder) return;
  // Lists the fore and back pages, with a single entry when both indices are the same.
  std::vector<int> pages{propsFore_};
  if (propsBack_ != propsFore_) pages.push_back(propsBack_);
  for (int page : pages) {
    const std::shared_ptr<ILayer>& layer = content_[page];
    if (!layer) continue;
    if (suspend) {
      if (layer->getDraggable()) {
        layer->setDraggable(false);
        // Only layers that were draggable are recorded, so resuming never enables dragging on a
        // layer that had it off.
        dragHeld_[page] = 1;
      }
    } else if (dragHeld_[page]) {
      layer->setDraggable(true);
      dragHeld_[page] = 0;
    }
  }
}

}  // namespace velmora
