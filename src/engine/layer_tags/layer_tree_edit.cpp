/*
 * Detaches a layer and its whole subtree from the tree under root, either dropping it or
 * reattaching it under a new id. Unless the call is a replay, the tag history is kept in step.
 * Both operations find the node, collect the affected full paths with subtreePaths, and clear the
 * child at id before the history is touched.
 */
#include "engine/layer_tags/layer_tree_edit.h"

#include "display/velmora_layer.h"
#include "engine/layer_tags/layer_tag_history.h"

namespace velmora {

namespace {

std::vector<std::string> subtreePaths(const CVelmoraLayer& node, const std::string& id) {
  CVelmoraLayer::PathMap below;
  node.collectDescendants(id, below);
  // The id comes first, then each descendant path; a leaf gives just {id}.
  std::vector<std::string> paths{id};
  for (const auto& [path, child] : below) paths.push_back(path);
  return paths;
}

}  // namespace

std::vector<std::string> deleteLayer(CVelmoraLayer& root, const std::string& id,
                                     CLayerTagHistory* history, bool replaying) {
  std::shared_ptr<CVelmoraLayer> node = root.find(id);
  if (!node) return {};
  std::vector<std::string> paths = subtreePaths(*node, id);
  root.setChild(id, nullptr);
  if (history && !replaying) {
    for (const std::string& path : paths) history->eraseSubtree(path);
  }
  return paths;
}

bool renameLayer(CVelmoraLayer& root, const std::string& id, const std::string& to,
                 CLayerTagHistory* history, bool replaying, std::vector<std::string>* movedPaths) {
  std::shared_ptr<CVelmoraLayer> node = root.find(id);
  if (!node) return true;
  if (movedPaths) *movedPaths = subtreePaths(*node, id);
  root.setChild(id, nullptr);
  // The same node object is reattached, so its children move under to with it.
  root.setChild(to, node);
  if (history && !replaying) history->rename(id, to);
  return false;
}

}  // namespace velmora
