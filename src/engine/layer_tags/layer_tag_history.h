#pragma once
// The per-layer record of the tags that built each layer; save data replays it to
// rebuild the layer tree.

#include <map>
#include <string>
#include <vector>

#include "script/script_block.h"
#include "stream/serializable.h"

namespace velmora {

class CLayerTagHistory final : public ISerializable {
 public:
  using Records = std::vector<CScriptBlock>;
  using HistoryMap = std::map<std::string, Records>;

  // Records one tag by its name and "id" parameter: lyc restarts the list, lyprop,
  // lyedit and lyevent "init" append (anime: "init" restarts, "add" and "end" append), lyevent
  // "reset"/"enable"/"disable" drop the earlier entries they override, lydel erases the subtree,
  // lyrename moves it. Other tags and replayed tags record nothing.
  void record(const CScriptBlock& tag, bool replaying);

  void restart(const std::string& id, const CScriptBlock& tag);
  void append(const std::string& id, const CScriptBlock& tag);
  // lyevent modes other than "init".
  void recordEventMode(const std::string& id, const std::string& type, const std::string& mode,
                       const CScriptBlock& tag);
  // The lists of id and of every path below it.
  void eraseSubtree(const std::string& id);
  // Moves the lists of from and below to to (the old lists there are dropped) and
  // rewrites the "id" parameter of every moved tag.
  void rename(const std::string& from, const std::string& to);

  const HistoryMap& getHistory() const { return history_; }
  const Records* find(const std::string& id) const;
  void clear() { history_.clear(); }

  void serialize(CSerializer& serializer) const override;
  void deserialize(CSerializer& serializer) override;

 private:
  HistoryMap history_;
};

// Whether path is base itself or lies below it ("a" covers "a" and "a.b", not "ab").
bool isLayerPathWithin(const std::string& path, const std::string& base);

}  // namespace velmora
