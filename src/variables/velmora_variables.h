#pragma once
// The engine's variable store: namespaces by name prefix ("s." system, "g." global,
// "t." temporary, anything else game), local frames for macro parameters, and saving.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "stream/serializable.h"
#include "variables/compute.h"

namespace velmora {

class CVelmoraVariables final : public CCompute, public ISerializable {
 public:
  CVelmoraVariables() = default;

  // Lookups consult the innermost frame first, then the main map.
  CVariant* find(std::string_view name) override;
  // Sets always act on the main map and do nothing when the value is already there.
  void setInt(std::string_view name, int32_t n) override;
  void setString(std::string_view name, std::string_view text) override;
  // "" removes every main-map variable except the "s." ones.
  void remove(std::string_view name) override;
  // Removes every main-map variable outside "g." and "s.".
  virtual void clearGame();

  void pushFrame();
  void popFrame();
  CVelmoraVariables* topFrame();
  void clearFrames();
  std::size_t frameCount() const { return frames_.size(); }

  bool globalDirty() const { return globalDirty_; }
  void setGlobalDirty(bool dirty) { globalDirty_ = dirty; }

  // Writes under key a hash map from name to text of every main-map variable with prefix.
  void exportPrefix(CSerializer& serializer, int32_t key, std::string_view prefix) const;
  // Reads such a map and sets every entry as a string; the dirty flag is not touched.
  void importMap(CSerializer& serializer, int32_t key);
  // Name to text of every main-map variable (frames excluded).
  std::map<std::string, std::string> listAll() const;

  void serialize(CSerializer& serializer) const override;
  void deserialize(CSerializer& serializer) override;

 private:
  std::deque<std::unique_ptr<CVelmoraVariables>> frames_;
  bool globalDirty_ = false;
  // Frames never hold frames of their own; loading one does not read any (bounded depth).
  bool isFrame_ = false;
};

}  // namespace velmora
