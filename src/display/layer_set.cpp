/*
 * Implements the layer tree node with double-buffered pages. Each node has two slots for its
 * properties and content and two for its child map, with fore/back indices that start equal.
 * forkBack and forkChildren split them on the first back edit, and flip makes them equal again.
 * Setters write both pages while getters read the fore page. A container's per-page property
 * holder calls back into onSetUpdate/onSetDraw, which walk the children of the page chosen by
 * backMode_. When intermediate rendering is on, they draw the children into an offscreen target
 * layer, which is then shown with the page's effects.
 */
#include "display/layer_set.h"

#include <algorithm>
#include <cmath>

#include "display/display_renderer.h"
#include "display/surface.h"
#include "display/velmora_layer.h"

namespace velmora {

namespace {

// Largest side of an intermediate render target; a runaway scale must not allocate
// gigabytes.
constexpr int kMaxTargetSide = 16384;

// Rounds a size up to whole pixels and clamps it to kMaxTargetSide. Zero, negative sizes and NaN
// (for which the comparison is false) give 0. For example, 10.2 gives 11 and 1e6 gives 16384.
int targetSide(float v) {
  if (!(v > 0.0f)) return 0;
  return static_cast<int>(std::min(std::ceil(v), static_cast<float>(kMaxTargetSide)));
}

}  // namespace

// The copy calls back into the same owner set. Without copyState it keeps default properties.
std::shared_ptr<IDisplayObject> CLayerSet::CPropertyHolder::clone(bool copyState) const {
  auto copy = std::make_shared<CPropertyHolder>(owner_);
  if (copyState) copy->copyFrom(*this);
  return copy;
}

// These callbacks are how a container's page reaches onSetUpdate/onSetDraw; after detach they do
// nothing.
void CLayerSet::CPropertyHolder::onUpdate(const CMatrix2D& world, float alpha, uint32_t) {
  if (owner_) owner_->onSetUpdate(world, alpha);
}

void CLayerSet::CPropertyHolder::onDraw(const CMatrix2D& world, float alpha, uint32_t) {
  if (owner_) owner_->onSetDraw(world, alpha);
}

CLayerSet::CLayerSet(std::shared_ptr<IDisplayRenderer> renderer)
    : renderer_(std::move(renderer)), kind_(kLayerContainer) {
  // A container's page 0 is a holder bound to this set, and content_ stays empty, so the ILayer
  // getters take their container or default branches.
  props_[0] = std::make_shared<CPropertyHolder>(this);
}

CLayerSet::CLayerSet(std::shared_ptr<IDisplayRenderer> renderer,
                     std::shared_ptr<IDisplayObject> object)
    : renderer_(std::move(renderer)), kind_(kLayerObjectHolder) {
  // A null object is replaced by a plain display object, so props_[0] is set either way.
  props_[0] = object ? std::move(object) : std::make_shared<CDisplayObject>();
}

CLayerSet::CLayerSet(std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<ILayer> layer)
    : renderer_(std::move(renderer)), kind_(kLayerHolder) {
  content_[0] = layer ? std::move(layer) : std::make_shared<CLayer>();
  // The layer serves as both content and properties of page 0, so property setters reach the layer
  // itself.
  props_[0] = content_[0];
}

CLayerSet::~CLayerSet() {
  // Detaching stops a holder that another shared_ptr still keeps alive from calling back into this
  // destroyed set.
  detachHolder(0);
  detachHolder(1);
}

// Returns null for non-containers and for an empty page slot, so callers like detachHolder can run
// on any kind and any page.
CLayerSet::CPropertyHolder* CLayerSet::holder(int page) const {
  if (kind_ != kLayerContainer) return nullptr;
  // Containers only ever hold property holders, so this cast cannot fail there.
  return dynamic_cast<CPropertyHolder*>(props_[page].get());
}

void CLayerSet::detachHolder(int page) {
  if (CPropertyHolder* h = holder(page)) h->detach();
}

std::shared_ptr<IDisplayObject> CLayerSet::clone(bool copyState) const {
  // makeEmpty supplies the right subclass. With copyState, only the fore page is copied, so the
  // clone starts with its pages shared.
  std::shared_ptr<CLayerSet> node = makeEmpty();
  if (node && copyState) node->copyForeFrom(*this);
  return node;
}

void CLayerSet::copyForeFrom(const CLayerSet& other) {
  intermediateMode_ = other.intermediateMode_;
  intermediateMask_ = other.intermediateMask_;
  if (other.kind_ == kLayerContainer) {
    kind_ = kLayerContainer;
    if (CPropertyHolder* mine = holder(propsFore_)) mine->copyFrom(*other.holder(other.propsFore_));
    // The map holds shared_ptrs, so the clone refers to the same child nodes rather than copies of
    // them.
    children_[childrenFore_] = other.getForeChildren();
    children_[childrenBack_] = other.getForeChildren();
    return;
  }
  // For the other kinds, every holder and fork is dropped, leaving one shared page in slot 0 that
  // is rebuilt from a state-copying clone of the source's fore page.
  detachHolder(0);
  detachHolder(1);
  kind_ = other.kind_;
  propsFore_ = propsBack_ = 0;
  props_[1].reset();
  content_[1].reset();
  children_[0].clear();
  children_[1].clear();
  // Both child maps were cleared, so traversals in progress must see a new generation.
  ++childrenGeneration_;
  std::shared_ptr<IDisplayObject> copy = other.props_[other.propsFore_]->clone(true);
  if (kind_ == kLayerHolder) {
    auto layer = std::dynamic_pointer_cast<ILayer>(copy);
    // If the cloned page is not an ILayer, the source's layer object itself is shared instead of
    // copied.
    content_[0] = layer ? layer : other.content_[other.propsFore_];
    props_[0] = content_[0];
  } else {
    props_[0] = copy;
  }
}

void CLayerSet::update(const CMatrix2D& parent, float parentAlpha) {
  // Held for the call: an event handler may release this page meanwhile.
  std::shared_ptr<IDisplayObject> page = props_[propsFore_];
  const bool saved = backMode_;
  // Set around the page's update so onSetUpdate, reached through the holder, uses the fore
  // children and fore target. The previous value is restored afterwards.
  backMode_ = false;
  page->update(parent, parentAlpha);
  backMode_ = saved;
}

void CLayerSet::draw(const CMatrix2D& parent, float parentAlpha) {
  // The draw pass runs no event handlers, so the page needs no extra hold here.
  const bool saved = backMode_;
  backMode_ = false;
  props_[propsFore_]->draw(parent, parentAlpha);
  backMode_ = saved;
}

void CLayerSet::updateBack(const CMatrix2D& parent, float parentAlpha) {
  // Mirrors update for the back page, holding the page for the same reason and running with
  // backMode_ true.
  std::shared_ptr<IDisplayObject> page = props_[propsBack_];
  const bool saved = backMode_;
  backMode_ = true;
  page->update(parent, parentAlpha);
  backMode_ = saved;
}

void CLayerSet::drawBack(const CMatrix2D& parent, float parentAlpha) {
  const bool saved = backMode_;
  backMode_ = true;
  props_[propsBack_]->draw(parent, parentAlpha);
  backMode_ = saved;
}

void CLayerSet::setX(float v) {
  // Writing both pages makes a property change show at once and also carry through the next flip,
  // since the back page holds it too.
  forBothProps([v](IDisplayObject& p) { p.setX(v); });
}
void CLayerSet::setY(float v) {
  forBothProps([v](IDisplayObject& p) { p.setY(v); });
}
void CLayerSet::setAlpha(float v) {
  forBothProps([v](IDisplayObject& p) { p.setAlpha(v); });
}
void CLayerSet::setAnchorX(float v) {
  forBothProps([v](IDisplayObject& p) { p.setAnchorX(v); });
}
void CLayerSet::setAnchorY(float v) {
  forBothProps([v](IDisplayObject& p) { p.setAnchorY(v); });
}
void CLayerSet::setXScale(float v) {
  forBothProps([v](IDisplayObject& p) { p.setXScale(v); });
}
void CLayerSet::setYScale(float v) {
  forBothProps([v](IDisplayObject& p) { p.setYScale(v); });
}
void CLayerSet::setRotate(float degrees) {
  forBothProps([degrees](IDisplayObject& p) { p.setRotate(degrees); });
}
void CLayerSet::setReverseX(bool v) {
  forBothProps([v](IDisplayObject& p) { p.setReverseX(v); });
}
void CLayerSet::setReverseY(bool v) {
  forBothProps([v](IDisplayObject& p) { p.setReverseY(v); });
}
void CLayerSet::setClipRect(const TRect<float>& rect) {
  forBothProps([&rect](IDisplayObject& p) { p.setClipRect(rect); });
}
void CLayerSet::setLayerMode(int32_t mode) {
  forBothProps([mode](IDisplayObject& p) { p.setLayerMode(mode); });
}
void CLayerSet::setNegative(bool v) {
  forBothProps([v](IDisplayObject& p) { p.setNegative(v); });
}
void CLayerSet::setGrayscale(bool v) {
  forBothProps([v](IDisplayObject& p) { p.setGrayscale(v); });
}
void CLayerSet::setColorMultiply(uint32_t argb) {
  forBothProps([argb](IDisplayObject& p) { p.setColorMultiply(argb); });
}
void CLayerSet::setVisible(bool v) {
  forBothProps([v](IDisplayObject& p) { p.setVisible(v); });
}
void CLayerSet::addDirtyFlags(uint32_t bits) {
  forBothProps([bits](IDisplayObject& p) { p.addDirtyFlags(bits); });
}

void CLayerSet::expandBounds(TRect<float>& bounds, const CMatrix2D& m, bool mIsWorld) {
  // Non-containers defer to their page object. A container composes its own local transform onto m
  // unless m is already a world matrix, then lets each visible fore child expand the bounds;
  // hidden children add nothing.
  if (kind_ != kLayerContainer) {
    props_[propsFore_]->expandBounds(bounds, m, mIsWorld);
    return;
  }
  CMatrix2D world = m;
  if (!mIsWorld) holder(propsFore_)->composeLocalTransform(world);
  for (const auto& [name, child] : children_[childrenFore_]) {
    if (child->getVisible()) child->expandBounds(bounds, world, false);
  }
}

void CLayerSet::expandBoundsBack(TRect<float>& bounds, const CMatrix2D& m, bool mIsWorld) {
  // The back variant uses the back holder and back map, and tests visibility on each child's back
  // properties.
  if (kind_ != kLayerContainer) {
    props_[propsBack_]->expandBounds(bounds, m, mIsWorld);
    return;
  }
  CMatrix2D world = m;
  if (!mIsWorld) holder(propsBack_)->composeLocalTransform(world);
  for (const auto& [name, child] : children_[childrenBack_]) {
    if (child->getBackProps()->getVisible()) child->expandBoundsBack(bounds, world, false);
  }
}

void CLayerSet::collectHitPolygons(HitPolygonList& list, const CMatrix2D& m, bool mIsWorld) {
  // Walks the same way as expandBounds, gathering hit polygons instead of bounds.
  if (kind_ != kLayerContainer) {
    props_[propsFore_]->collectHitPolygons(list, m, mIsWorld);
    return;
  }
  CMatrix2D world = m;
  if (!mIsWorld) holder(propsFore_)->composeLocalTransform(world);
  for (const auto& [name, child] : children_[childrenFore_]) {
    if (child->getVisible()) child->collectHitPolygons(list, world, false);
  }
}

void CLayerSet::collectHitPolygonsBack(HitPolygonList& list, const CMatrix2D& m, bool mIsWorld) {
  if (kind_ != kLayerContainer) {
    props_[propsBack_]->collectHitPolygons(list, m, mIsWorld);
    return;
  }
  CMatrix2D world = m;
  if (!mIsWorld) holder(propsBack_)->composeLocalTransform(world);
  for (const auto& [name, child] : children_[childrenBack_]) {
    if (child->getBackProps()->getVisible()) child->collectHitPolygonsBack(list, world, false);
  }
}

void CLayerSet::expandBoundsOfChildren(TRect<float>& bounds, const CMatrix2D& world) {
  // Uses the map of the current mode with world passed unchanged; onSetDraw calls it with an
  // identity matrix to size the offscreen target.
  for (const auto& [name, child] : currentChildren()) {
    if (child->getVisible()) child->expandBounds(bounds, world, false);
  }
}

void CLayerSet::collectHitPolygonsOfChildren(HitPolygonList& list, const CMatrix2D& world) {
  for (const auto& [name, child] : currentChildren()) {
    if (child->getVisible()) child->collectHitPolygons(list, world, false);
  }
}

void CLayerSet::commitDirtyFlags() {
  // The second page, child map and render target are visited only when they differ from the first,
  // so a shared slot is committed once through this node.
  props_[propsFore_]->commitDirtyFlags();
  if (propsBack_ != propsFore_) props_[propsBack_]->commitDirtyFlags();
  for (const auto& [name, child] : children_[childrenFore_]) child->commitDirtyFlags();
  if (childrenBack_ != childrenFore_) {
    for (const auto& [name, child] : children_[childrenBack_]) child->commitDirtyFlags();
  }
  if (renderTarget_[0]) renderTarget_[0]->commitDirtyFlags();
  if (renderTarget_[1] && renderTarget_[1] != renderTarget_[0]) {
    renderTarget_[1]->commitDirtyFlags();
  }
}

std::shared_ptr<ISurface> CLayerSet::getSurface() const {
  if (kind_ == kLayerHolder) return content_[propsFore_]->getSurface();
  // A container reports the surface of its fore render target, and null when intermediate
  // rendering is off.
  if (kind_ == kLayerContainer && renderTarget_[0]) return renderTarget_[0]->getSurface();
  return nullptr;
}

std::shared_ptr<ISurface> CLayerSet::getMask() const {
  if (kind_ == kLayerHolder) return content_[propsFore_]->getMask();
  if (kind_ == kLayerContainer) return intermediateMask_;
  return nullptr;
}

// These getters give neutral values (0, {0,0}, false, an empty rect or an empty handler) unless
// the node is a layer holder.
int32_t CLayerSet::getColorKey() const {
  return kind_ == kLayerHolder ? content_[propsFore_]->getColorKey() : 0;
}

std::pair<int32_t, int32_t> CLayerSet::getMaskTransition() const {
  if (kind_ == kLayerHolder) return content_[propsFore_]->getMaskTransition();
  return {0, 0};
}

int32_t CLayerSet::getClickableThreshold() const {
  return kind_ == kLayerHolder ? content_[propsFore_]->getClickableThreshold() : 0;
}

bool CLayerSet::getDraggable() const {
  return kind_ == kLayerHolder && content_[propsFore_]->getDraggable();
}

TRect<float> CLayerSet::getDragArea() const {
  return kind_ == kLayerHolder ? content_[propsFore_]->getDragArea() : TRect<float>();
}

LayerEventHandler CLayerSet::getEventHandler(int kind) const {
  return kind_ == kLayerHolder ? content_[propsFore_]->getEventHandler(kind) : LayerEventHandler();
}

bool CLayerSet::getEventEnabled(int kind) const {
  return kind_ == kLayerHolder && content_[propsFore_]->getEventEnabled(kind);
}

void CLayerSet::setSurface(std::shared_ptr<ISurface> surface) {
  // forBothContents skips empty content slots, so on containers and object holders this does
  // nothing.
  forBothContents([&surface](ILayer& l) { l.setSurface(surface); });
}

void CLayerSet::setMask(std::shared_ptr<ISurface> mask) {
  // A container keeps the mask for its render target, and onSetDraw applies it. kDirtyShape on the
  // pages makes the next draw skip the cached image.
  if (kind_ == kLayerContainer) {
    intermediateMask_ = std::move(mask);
    addDirtyFlags(kDirtyShape);
    return;
  }
  forBothContents([&mask](ILayer& l) { l.setMask(mask); });
}

void CLayerSet::setColorKey(int32_t rgb) {
  forBothContents([rgb](ILayer& l) { l.setColorKey(rgb); });
}

void CLayerSet::setMaskTransition(int32_t vague, int32_t step) {
  forBothContents([vague, step](ILayer& l) { l.setMaskTransition(vague, step); });
}

void CLayerSet::setClickableThreshold(int32_t threshold) {
  forBothContents([threshold](ILayer& l) { l.setClickableThreshold(threshold); });
}

void CLayerSet::setDraggable(bool draggable) {
  forBothContents([draggable](ILayer& l) { l.setDraggable(draggable); });
}

void CLayerSet::setDragArea(const TRect<float>& area) {
  forBothContents([&area](ILayer& l) { l.setDragArea(area); });
}

void CLayerSet::setEventHandler(int kind, LayerEventHandler handler) {
  forBothContents([kind, &handler](ILayer& l) { l.setEventHandler(kind, handler); });
}

void CLayerSet::setEventEnabled(int kind, bool enabled) {
  // A container has no handlers of its own, so the switch goes to every child in both maps.
  if (kind_ == kLayerContainer) {
    for (const auto& [name, child] : children_[childrenFore_])
      child->setEventEnabled(kind, enabled);
    if (childrenBack_ != childrenFore_) {
      for (const auto& [name, child] : children_[childrenBack_]) {
        child->setEventEnabled(kind, enabled);
      }
    }
    return;
  }
  forBothContents([kind, enabled](ILayer& l) { l.setEventEnabled(kind, enabled); });
}

void CLayerSet::beginDrag() {
  if (kind_ == kLayerHolder) content_[propsFore_]->beginDrag();
}

std::shared_ptr<IDisplayObject> CLayerSet::forkBack() {
  // Copy-on-write. When the pages are shared, the fore page is cloned into the other slot and
  // becomes the back page, for example slot 0 shared gives a clone in slot 1 and propsBack_=1.
  // Later calls return that same page until flip. A container's cloned holder keeps this set as
  // owner.
  if (propsFore_ == propsBack_) {
    const int other = 1 - propsFore_;
    std::shared_ptr<IDisplayObject> copy = props_[propsFore_]->clone(true);
    if (kind_ == kLayerHolder) {
      auto layer = std::dynamic_pointer_cast<ILayer>(copy);
      if (!layer) return props_[propsBack_];  // a layer that cannot clone itself stays shared
      content_[other] = layer;
      props_[other] = layer;
    } else {
      props_[other] = copy;
    }
    propsBack_ = other;
  }
  return props_[propsBack_];
}

std::shared_ptr<CVelmoraLayer> CLayerSet::find(std::string_view path) const {
  std::string_view head, rest;
  const bool hasRest = splitLayerPath(path, head, rest);
  // Looks names up in the edited (back) map. For "a.b", it descends into a only if a is a
  // container, and a missing name gives null.
  const ChildMap& map = children_[childrenBack_];
  auto it = map.find(head);
  if (it == map.end()) return nullptr;
  if (!hasRest) return it->second;
  if (it->second->getKind() != kLayerContainer) return nullptr;
  return it->second->find(rest);
}

bool CLayerSet::isChanged(bool back) const {
  // True if any child in the chosen map has dirty flags or a changed subtree. Non-containers have
  // no children and report false.
  if (kind_ != kLayerContainer) return false;
  for (const auto& [name, child] : children_[back ? childrenBack_ : childrenFore_]) {
    if (child->getDirtyFlags() != 0 || child->isChanged(back)) return true;
  }
  return false;
}

void CLayerSet::forkChildren() {
  // The back map becomes a copy of the fore map (the same child nodes) in the other slot, so edits
  // leave the shown map untouched. Once forked it does nothing.
  if (childrenFore_ != childrenBack_) return;
  childrenBack_ = 1 - childrenFore_;
  children_[childrenBack_] = children_[childrenFore_];
  ++childrenGeneration_;
}

// Depth-first search over both maps, so a node referenced by either page counts.
bool CLayerSet::reaches(const CLayerSet* target) const {
  if (this == target) return true;
  for (const auto& [name, child] : children_[childrenFore_]) {
    if (child->reaches(target)) return true;
  }
  if (childrenBack_ != childrenFore_) {
    for (const auto& [name, child] : children_[childrenBack_]) {
      if (child->reaches(target)) return true;
    }
  }
  return false;
}

void CLayerSet::setChild(std::string_view path, std::shared_ptr<CVelmoraLayer> node) {
  if (kind_ != kLayerContainer) return;
  // A node placed below itself would make the tree a cycle.
  if (node && node->reaches(this)) return;
  std::string_view head, rest;
  // For "a.b", an existing non-container a makes the call a no-op. A missing a is created as an
  // empty node only when inserting, since removing below a missing name has nothing to do.
  if (splitLayerPath(path, head, rest)) {
    std::shared_ptr<CVelmoraLayer> child;
    auto it = children_[childrenBack_].find(head);
    if (it != children_[childrenBack_].end()) {
      child = it->second;
      if (child->getKind() != kLayerContainer) return;
    } else {
      if (!node) return;
      child = std::dynamic_pointer_cast<CVelmoraLayer>(makeEmpty());
      if (!child) return;
      // The map is forked before inserting so the fore map keeps its old children.
      forkChildren();
      children_[childrenBack_].emplace(std::string(head), child);
      ++childrenGeneration_;
    }
    // The intermediate node applies the rest of the path to its own back map.
    child->setChild(rest, std::move(node));
  } else {
    forkChildren();
    ChildMap& map = children_[childrenBack_];
    if (node) {
      map.insert_or_assign(std::string(head), std::move(node));
    } else {
      auto it = map.find(head);
      if (it != map.end()) map.erase(it);
    }
    ++childrenGeneration_;
  }
  // Marks the back target for rerender. onSetDraw checks this bit on back-mode draws, and flip
  // turns any pending bit into a dirty mark on the fore target.
  if (renderTarget_[0] || renderTarget_[1]) rerender_ |= 0x02;
}

void CLayerSet::setChildOnBothPages(std::string_view path, std::shared_ptr<CVelmoraLayer> node) {
  if (kind_ != kLayerContainer) return;
  if (node && node->reaches(this)) return;
  std::string_view head, rest;
  const bool hasRest = splitLayerPath(path, head, rest);
  const int pages[2] = {childrenFore_, childrenBack_};
  // Edits the fore and back maps in place without forking, and when they are shared, only once.
  const int count = childrenFore_ == childrenBack_ ? 1 : 2;
  std::shared_ptr<CVelmoraLayer> done;
  for (int i = 0; i < count; ++i) {
    ChildMap& map = children_[pages[i]];
    auto it = map.find(head);
    if (hasRest) {
      // Only containers that are there already; the same one on both pages is edited once.
      if (it == map.end() || it->second == done || it->second->getKind() != kLayerContainer)
        continue;
      done = it->second;
      done->setChildOnBothPages(rest, node);
    } else if (node) {
      map.insert_or_assign(std::string(head), node);
    } else if (it != map.end()) {
      map.erase(it);
    }
  }
  ++childrenGeneration_;
  // Both bits are set because both pages' images may now be out of date.
  if (renderTarget_[0] || renderTarget_[1]) rerender_ |= 0x03;
}

void CLayerSet::setIntermediateRender(bool on) {
  if (kind_ != kLayerContainer) return;
  if (on) {
    // Turning it on creates one target shared by both page slots, and only if a renderer exists.
    // Turning it off drops both.
    if (!renderTarget_[0] && renderer_) {
      std::shared_ptr<ILayer> target = renderer_->createLayer();
      renderTarget_[0] = target;
      renderTarget_[1] = target;
    }
  } else {
    renderTarget_[0].reset();
    renderTarget_[1].reset();
  }
  // Marks the pages so the next draw does not reuse a stale image.
  addDirtyFlags(kDirtyShape);
}

void CLayerSet::setIntermediateMode(int32_t mode) {
  if (mode == intermediateMode_) return;
  intermediateMode_ = mode;
  // Dropping the surfaces makes onSetDraw create new ones in the new mode.
  if (renderTarget_[0]) renderTarget_[0]->setSurface(nullptr);
  if (renderTarget_[1] && renderTarget_[1] != renderTarget_[0]) {
    renderTarget_[1]->setSurface(nullptr);
  }
  addDirtyFlags(kDirtyShape);
}

void CLayerSet::flip() {
  // Children in the back map flip first, recursively. The back page then becomes current: the old
  // fore slots are freed, the indices converge so the pages share again, and the back target
  // becomes the fore target.
  for (const auto& [name, child] : children_[childrenBack_]) child->flip();
  if (propsFore_ != propsBack_) {
    // Detaching before reset stops a holder kept alive elsewhere from calling this set.
    detachHolder(propsFore_);
    props_[propsFore_].reset();
    content_[propsFore_].reset();
  }
  if (childrenFore_ != childrenBack_) {
    children_[childrenFore_].clear();
    ++childrenGeneration_;
  }
  propsFore_ = propsBack_;
  childrenFore_ = childrenBack_;
  renderTarget_[0] = renderTarget_[1];
  if (rerender_ != 0) {
    if (renderTarget_[0]) renderTarget_[0]->addDirtyFlags(kDirtyShape);
    rerender_ = 0;
  }
}

void CLayerSet::onSetUpdate(const CMatrix2D& world, float alpha) {
  // Updates the render target of the current page before walking the children.
  if (std::shared_ptr<ILayer> target = renderTarget_[backMode_ ? 1 : 0]) {
    target->update(world, alpha);
  }
  const bool back = backMode_;
  const ChildMap& map = currentChildren();
  // The generation is captured before the walk so the check below can tell whether a handler
  // changed any map.
  const uint64_t generation = childrenGeneration_;
  for (auto it = map.begin(); it != map.end(); ++it) {
    // Event handlers run inside this call; keep the child alive and stop walking a map
    // they changed (the rest is updated next frame).
    std::shared_ptr<CVelmoraLayer> child = it->second;
    if (back) {
      child->updateBack(world, alpha);
    } else {
      child->update(world, alpha);
    }
    if (generation != childrenGeneration_) break;
  }
}

void CLayerSet::drawChildren(const CMatrix2D& world, float alpha) {
  const bool back = backMode_;
  for (const auto& [name, child] : currentChildren()) {
    if (back) {
      child->drawBack(world, alpha);
    } else {
      child->draw(world, alpha);
    }
  }
}

void CLayerSet::onSetDraw(const CMatrix2D& world, float alpha) {
  // Without a target or renderer, the children draw straight into the current render target.
  std::shared_ptr<ILayer> target = renderTarget_[backMode_ ? 1 : 0];
  if (!target || !renderer_) {
    drawChildren(world, alpha);
    return;
  }
  const uint32_t bit = backMode_ ? 0x02 : 0x01;
  const IDisplayObject& page = *props_[backMode_ ? propsBack_ : propsFore_];
  // The cached offscreen image is reused only when no rerender bit is pending for this page, the
  // page has no kDirtyShape, the target has no dirty flags and no child subtree changed.
  const bool reuse = (rerender_ & bit) == 0 && (page.getDirtyFlags() & kDirtyShape) == 0 &&
                     target->getDirtyFlags() == 0 && !isChanged(backMode_);
  if (!reuse) {
    // Only this page's bit is cleared; the other page may still need its own rerender.
    rerender_ &= ~bit;
    const TRect<float>& clip = page.getClipRect();
    int width = 0, height = 0;
    // A positive clip rect sets the size, otherwise the children's bounds in local space do. For
    // example, a clip of 100.5×40 gives a 101×40 target.
    if (clip.getWidth() > 0 && clip.getHeight() > 0) {
      width = targetSide(clip.getWidth());
      height = targetSide(clip.getHeight());
    } else {
      TRect<float> bounds;
      expandBoundsOfChildren(bounds, CMatrix2D());
      width = targetSide(bounds.getWidth());
      height = targetSide(bounds.getHeight());
    }
    if (width <= 0 || height <= 0) return;  // nothing to show
    std::shared_ptr<ISurface> surface = target->getSurface();
    // A new surface is made only when there is none or the size changed.
    if (!surface || surface->getWidth() != width || surface->getHeight() != height) {
      surface = renderer_->createSurface();
      // A null surface, or a nonzero result from create, ends this draw without drawing.
      if (!surface || surface->create(width, height, intermediateMode_, true)) return;
      target->setSurface(surface);
    }
    // The previous render target is restored afterwards, so whoever was drawing before this
    // container continues into the same target.
    std::shared_ptr<ISurface> previous = renderer_->getRenderTarget();
    renderer_->setRenderTarget(surface);
    renderer_->clear();
    // Children are drawn with identity and full alpha; the page's world transform and alpha are
    // applied once when the target is drawn.
    drawChildren(CMatrix2D(), 1.0f);
    renderer_->setRenderTarget(previous);
  }
  // The page's effects are copied on every draw, even when the image is reused, because they are
  // applied when the target is drawn and so need no rerender.
  target->setLayerMode(page.getLayerMode());
  target->setNegative(page.getNegative());
  target->setGrayscale(page.getGrayscale());
  target->setColorMultiply(page.getColorMultiply());
  if (target->getMask() != intermediateMask_) target->setMask(intermediateMask_);
  target->draw(world, alpha);
}

}  // namespace velmora
