/*
 * Keeps the message text layers by name. Each is shown either as an object holder node in the
 * layer tree (layered) or through the stage's drawnAbove map over the tree. Per-name font stacks,
 * tween lists, glyph settings, page records and tween ids are kept in separate maps, so
 * renameLayered moves them together and reset clears them all. A homing click-wait glyph is moved
 * out of the tree into a holder attached to the current layer until hideClickGlyph puts it back.
 */
#include "text/message_layers.h"

#include <utility>

#include "display/matrix_2d.h"
#include "display/tween/tween_registry.h"
#include "display/velmora_layer.h"
#include "file/process_state.h"

namespace velmora {

namespace {

// The glyph's node inside the holder.
constexpr const char* kGlyphChild = "glyph";

// newPath for a path at or below `from` moved to `to`; empty when it is not below from.
std::string movedPath(const std::string& path, const std::string& from, const std::string& to) {
  // With from "a.b" and to "x": "a.b" gives "x", "a.b.c" gives "x.c", and "a.bc" gives empty
  // because the character after the prefix is not a dot.
  if (path == from) return to;
  if (path.size() > from.size() && path.compare(0, from.size(), from) == 0 &&
      path[from.size()] == '.')
    return to + path.substr(from.size());
  return {};
}

template <typename Map>
void rekey(Map& map, const std::string& from, const std::string& to) {
  // A missing key changes nothing; a value already stored under to is replaced.
  auto found = map.find(from);
  if (found == map.end()) return;
  auto value = std::move(found->second);
  map.erase(found);
  map.insert_or_assign(to, std::move(value));
}

}  // namespace

CMessageLayers::CMessageLayers() { defaultProperty_.convertDefaultFaces(programCharset()); }

void CMessageLayers::setLinkAction(CLinkableTextLayer::LinkAction action) {
  linkAction_ = std::move(action);
  for (auto& [name, entry] : layers_) entry.layer->setLinkAction(linkAction_);
}

void CMessageLayers::reset() {
  // The glyph is put back first, while layers_ still holds the layers it must be detached from.
  hideClickGlyph();
  for (auto& [name, entry] : layers_) {
    if (entry.layered) hide(name, entry);
  }
  if (stage_.drawnAbove) {
    for (const auto& [name, entry] : layers_) stage_.drawnAbove->erase(name);
  }
  // Registered tweens are stopped before their ids are forgotten below; ids no longer in the
  // registry are skipped.
  for (const auto& [name, ids] : tweenIds_) {
    for (int id : ids) {
      if (const std::shared_ptr<ITween> tween = tweenRegistry().find(id)) tween->stop();
    }
  }
  layers_.clear();
  current_.reset();
  currentName_.clear();
  nameStack_.clear();
  fontStacks_.clear();
  defaultProperty_ = CFontProperty();
  defaultProperty_.convertDefaultFaces(programCharset());
  tweenLists_.clear();
  backlogTweens_.clear();
  glyphs_.clear();
  records_.clear();
  tweenIds_.clear();
  ruby_ = TRubyState();
  clickedLinks_.clear();
  // Mode 0 on a new name puts both of these layers above the tree rather than in it.
  select("backlog", 0);
  select("", 0);
  // No chgmsg made these two, so their first pages start in the font they were made with.
  for (const char* name : {"backlog", ""})
    records_[name].pageStartFonts.assign(1, defaultProperty_);
}

std::string CMessageLayers::unusedName() {
  std::string name;
  // reset does not reset nextName_, so generated names keep counting up, and taken names are
  // skipped.
  do {
    name = std::to_string(nextName_++);
  } while (layers_.count(name) != 0);
  return name;
}

std::shared_ptr<CLinkableTextLayer> CMessageLayers::find(const std::string& name) const {
  const auto found = layers_.find(name);
  return found == layers_.end() ? nullptr : found->second.layer;
}

bool CMessageLayers::isLayered(const std::string& name) const {
  const auto found = layers_.find(name);
  return found != layers_.end() && found->second.layered;
}

const CMessageLayers::TPageRecord* CMessageLayers::findPageRecord(const std::string& name) const {
  const auto found = records_.find(name);
  return found == records_.end() ? nullptr : &found->second;
}

CLinkableTextLayer& CMessageLayers::select(const std::string& name, int mode) {
  auto found = layers_.find(name);
  // A new entry takes the factory's layer, or a plain layer without renderers when there is no
  // factory or it gives null, and then gets the default property and the current link action.
  if (found == layers_.end()) {
    TEntry entry;
    entry.layer = factory_ ? factory_() : nullptr;
    if (!entry.layer) entry.layer = std::make_shared<CLinkableTextLayer>(nullptr, nullptr);
    entry.layer->setProperty(defaultProperty_);
    entry.layer->setLinkAction(linkAction_);
    found = layers_.emplace(name, std::move(entry)).first;
    show(name, found->second, mode >= 1);
  } else if (mode != 0) {
    if (found->second.layered) hide(name, found->second);
    show(name, found->second, mode >= 1);
  }
  current_ = found->second.layer;
  return *current_;
}

void CMessageLayers::show(const std::string& name, TEntry& entry, bool layered) {
  // Without a root or a renderer, a layered request falls back to drawing above the tree.
  const std::shared_ptr<CVelmoraLayer> tree = layered ? root() : nullptr;
  const std::shared_ptr<IDisplayRenderer> renderer = stage_.renderer ? stage_.renderer() : nullptr;
  if (tree && renderer) {
    entry.node = CVelmoraLayer::createObjectHolder(renderer, entry.layer);
    tree->setChild(name, entry.node);
    entry.layered = true;
    // Dropped from drawnAbove so that the layer is not drawn both in the tree and over it.
    if (stage_.drawnAbove) stage_.drawnAbove->erase(name);
    return;
  }
  entry.node.reset();
  entry.layered = false;
  if (stage_.drawnAbove) (*stage_.drawnAbove)[name] = entry.layer;
}

void CMessageLayers::hide(const std::string& name, TEntry& entry) {
  const std::shared_ptr<CVelmoraLayer> tree = root();
  // Only the node this registry put there leaves the tree.
  if (tree && entry.node && tree->find(name) == entry.node) tree->setChild(name, nullptr);
  entry.node.reset();
  entry.layered = false;
}

void CMessageLayers::finishTweens(const std::string& name) {
  const auto found = tweenIds_.find(name);
  if (found == tweenIds_.end()) return;
  // The ids are moved out and the entry erased before any tween finishes, so the loop walks its
  // own set whatever finishing does to tweenIds_.
  const std::set<int> ids = std::move(found->second);
  tweenIds_.erase(found);
  for (int id : ids) {
    if (const std::shared_ptr<ITween> tween = tweenRegistry().find(id)) tween->finish();
  }
}

void CMessageLayers::renameLayered(const std::string& from, const std::string& to,
                                   const std::vector<std::string>& oldPaths) {
  for (const std::string& path : oldPaths) {
    const auto found = layers_.find(path);
    // Only layered names at or under from are renamed, and a layer whose new name is already taken
    // keeps its old one.
    if (found == layers_.end() || !found->second.layered) continue;
    const std::string name = movedPath(path, from, to);
    if (name.empty() || layers_.count(name) != 0) continue;
    rekey(layers_, path, name);
    rekey(fontStacks_, path, name);
    rekey(tweenLists_, path, name);
    rekey(glyphs_, path, name);
    rekey(records_, path, name);
    rekey(tweenIds_, path, name);
    if (currentName_ == path) currentName_ = name;
  }
}

void CMessageLayers::showClickGlyph(bool pageWait) {
  // Only one glyph shows at a time, and nothing shows without a current layer or glyph settings
  // for its name.
  if (!shownGlyph_.empty() || !current_) return;
  const auto settings = glyphs_.find(currentName_);
  if (settings == glyphs_.end()) return;
  const CGlyphInfo& g = settings->second;
  // A page wait uses the page glyph only when that glyph is enabled and named; otherwise it falls
  // back to the line glyph.
  const bool page = pageWait && g.hasPageGlyph && !g.pageGlyphLayer.empty();
  if (!page && !(g.hasLineGlyph && !g.lineGlyphLayer.empty())) return;
  const std::string& name = page ? g.pageGlyphLayer : g.lineGlyphLayer;
  const std::shared_ptr<CVelmoraLayer> tree = root();
  const std::shared_ptr<CVelmoraLayer> node = tree ? tree->find(name) : nullptr;
  if (!node) return;
  shownGlyph_ = name;
  shownHoming_ = g.homing;
  node->setX(static_cast<float>(page ? g.pageGlyphX : g.lineGlyphX));
  node->setY(static_cast<float>(page ? g.pageGlyphY : g.lineGlyphY));
  node->setVisible(true);
  // Without homing, the glyph stays in the tree at its fixed place.
  if (!shownHoming_) return;
  const std::shared_ptr<IDisplayRenderer> renderer = stage_.renderer ? stage_.renderer() : nullptr;
  // The holder is made once, for the first homing glyph shown while a renderer exists, and is
  // reused after that.
  if (!glyphHolder_ && renderer) glyphHolder_ = CVelmoraLayer::createContainer(renderer);
  if (!glyphHolder_) return;
  // Out of the page shown too, or it would still be drawn there at its offset.
  tree->setChildOnBothPages(name, nullptr);
  glyphHolder_->setChild(kGlyphChild, node);
  // The holder belongs to no page of the game: its edit shows at once.
  glyphHolder_->flip();
  current_->attachGlyph(glyphHolder_, current_);
}

void CMessageLayers::hideClickGlyph() {
  if (shownGlyph_.empty()) return;
  const std::string name = std::move(shownGlyph_);
  shownGlyph_.clear();
  const std::shared_ptr<CVelmoraLayer> tree = root();
  // A glyph shown in place is only hidden again.
  if (!shownHoming_) {
    if (const std::shared_ptr<CVelmoraLayer> node = tree ? tree->find(name) : nullptr)
      node->setVisible(false);
    return;
  }
  if (!glyphHolder_) return;
  const std::shared_ptr<CVelmoraLayer> node = glyphHolder_->find(kGlyphChild);
  glyphHolder_->setChild(kGlyphChild, nullptr);
  glyphHolder_->flip();
  // Every layer is detached, since the holder was attached to whichever layer was current when the
  // glyph was shown.
  for (const auto& [layerName, entry] : layers_) entry.layer->attachGlyph(nullptr, nullptr);
  if (!node) return;
  node->setVisible(false);
  // The node goes back into the tree under its old name on both pages, hidden.
  if (tree) tree->setChildOnBothPages(name, node);
}

void CMessageLayers::updateLinks() {
  // A link action may change the registry: walk a copy of the layers.
  std::vector<std::shared_ptr<CLinkableTextLayer>> layers;
  layers.reserve(layers_.size());
  for (const auto& [name, entry] : layers_) layers.push_back(entry.layer);
  for (const auto& layer : layers) layer->updateLinks();
}

void CMessageLayers::updateAboveTree() {
  // A link action may change the registry: walk a copy of the layers.
  std::vector<std::shared_ptr<CLinkableTextLayer>> above;
  // Only layers outside the tree are updated here, in reverse key order, with an identity
  // transform and full alpha.
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    if (!it->second.layered) above.push_back(it->second.layer);
  }
  for (const auto& layer : above) layer->update(CMatrix2D(), 1.0f);
}

}  // namespace velmora
