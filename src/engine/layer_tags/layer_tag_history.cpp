/*
 * Keeps, per layer path, the ordered list of tags that built that layer, so that a load can replay
 * them in order. record sends each live tag by name to restart, append, recordEventMode,
 * eraseSubtree or rename, and all of them edit one std::map keyed by dotted path. The map's sorted
 * order lets eraseSubtree walk a whole subtree from lower_bound. A rename rewrites both the keys
 * and the id parameter stored in each tag, so replay addresses the new path.
 */
#include "engine/layer_tags/layer_tag_history.h"

#include <algorithm>

#include "stream/serializer.h"

namespace velmora {

namespace {

// A missing key reads as the empty string, so a tag without id is recorded under the empty path.
std::string paramOf(const CScriptBlock& tag, const char* key) {
  auto it = tag.params.find(key);
  return it == tag.params.end() ? std::string() : it->second;
}

}  // namespace

bool isLayerPathWithin(const std::string& path, const std::string& base) {
  if (path.size() < base.size() || path.compare(0, base.size(), base) != 0) return false;
  // With base "a": "a" and "a.b" pass, because the next character is the end or '.', while "ab"
  // fails.
  return path.size() == base.size() || path[base.size()] == '.';
}

void CLayerTagHistory::record(const CScriptBlock& tag, bool replaying) {
  // Replayed tags come from this history, so recording them again would duplicate their entries.
  if (replaying) return;
  const std::string id = paramOf(tag, "id");
  if (tag.name == "lyc") {
    restart(id, tag);
  } else if (tag.name == "lyprop" || tag.name == "lyedit") {
    append(id, tag);
  } else if (tag.name == "lyevent") {
    const std::string mode = paramOf(tag, "mode");
    if (mode == "init") {
      append(id, tag);
    } else {
      recordEventMode(id, paramOf(tag, "type"), mode, tag);
    }
  } else if (tag.name == "anime") {
    const std::string mode = paramOf(tag, "mode");
    if (mode == "init") {
      restart(id, tag);
    } else if (mode == "add" || mode == "end") {
      append(id, tag);
    }
  } else if (tag.name == "lydel" || tag.name == "animedel") {
    eraseSubtree(id);
  } else if (tag.name == "lyrename") {
    rename(id, paramOf(tag, "to"));
  }
}

void CLayerTagHistory::restart(const std::string& id, const CScriptBlock& tag) {
  // Only this id's own list is replaced; the lists of paths below it stay as they are.
  history_[id] = Records{tag};
}

void CLayerTagHistory::append(const std::string& id, const CScriptBlock& tag) {
  history_[id].push_back(tag);
}

void CLayerTagHistory::recordEventMode(const std::string& id, const std::string& type,
                                       const std::string& mode, const CScriptBlock& tag) {
  // Modes other than these three record nothing and remove nothing.
  if (mode != "reset" && mode != "enable" && mode != "disable") return;
  auto it = history_.find(id);
  if (it != history_.end()) {
    // reset drops the binding and any disable; enable and disable drop only a recorded
    // disable, so the handler bound by init survives a later save and load.
    Records& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const CScriptBlock& old) {
                                if (old.name != "lyevent" || paramOf(old, "type") != type) {
                                  return false;
                                }
                                // Trace for type click: after init, disable, enable the list is
                                // init, disable; enable drops the disable and leaves init. A reset
                                // would drop both entries.
                                return mode == "reset" || paramOf(old, "mode") == "disable";
                              }),
               list.end());
  }
  // Only disable is stored itself. enable is represented by having no disable left, and reset by
  // having no binding left.
  if (mode == "disable") append(id, tag);
}

void CLayerTagHistory::eraseSubtree(const std::string& id) {
  // With id "a" and keys "a", "a-b", "a.b", "b": "a" is erased, "a-b" is skipped because it still
  // starts with "a", "a.b" is erased, and "b" ends the loop.
  for (auto it = history_.lower_bound(id); it != history_.end();) {
    if (!isLayerPathWithin(it->first, id)) {
      // Paths below id sort right after it, but "a-b" sorts between "a" and "a.b".
      if (it->first.compare(0, id.size(), id) != 0) break;
      ++it;
      continue;
    }
    it = history_.erase(it);
  }
}

void CLayerTagHistory::rename(const std::string& from, const std::string& to) {
  if (from == to) return;
  HistoryMap moved;
  for (auto it = history_.begin(); it != history_.end();) {
    if (!isLayerPathWithin(it->first, from)) {
      ++it;
      continue;
    }
    // With from "a" and to "x", the key "a.b" becomes "x.b", and every stored "id" within "a" is
    // rewritten the same way.
    const std::string path = to + it->first.substr(from.size());
    Records records = std::move(it->second);
    for (CScriptBlock& tag : records) {
      auto id = tag.params.find("id");
      if (id != tag.params.end() && isLayerPathWithin(id->second, from)) {
        id->second = to + id->second.substr(from.size());
      }
    }
    // The moved lists are held aside so that this loop never visits the new keys and the
    // eraseSubtree(to) below does not drop them.
    moved.emplace(path, std::move(records));
    it = history_.erase(it);
  }
  // Whatever lived at the destination was replaced in the tree.
  eraseSubtree(to);
  // The moved lists are inserted only after the destination subtree has been cleared, so old lists
  // under to cannot mix with them.
  for (auto& [path, records] : moved) history_[path] = std::move(records);
}

const CLayerTagHistory::Records* CLayerTagHistory::find(const std::string& id) const {
  auto it = history_.find(id);
  return it == history_.end() ? nullptr : &it->second;
}

void CLayerTagHistory::serialize(CSerializer& serializer) const { serializer.write(history_, 1); }

void CLayerTagHistory::deserialize(CSerializer& serializer) {
  HistoryMap loaded;
  // The read goes into a temporary, so history_ is replaced only when read returns false and is
  // otherwise kept as it was.
  if (!serializer.read(loaded, 1)) history_ = std::move(loaded);
}

}  // namespace velmora
