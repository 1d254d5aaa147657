#pragma once
// The process-wide table of running tweens. Ids come from one counter; two maps exist and
// a switch chooses the one that receives new tweens, while lookups search both.

#include <cstdint>
#include <map>
#include <memory>

#include "display/tween/tween.h"

namespace velmora {

class CTweenRegistry final {
 public:
  using TweenMap = std::map<int, std::shared_ptr<ITween>>;

  // Stores the tween in the selected map and returns its id.
  int add(std::shared_ptr<ITween> tween);
  // The tween with that id from either map; null when absent.
  std::shared_ptr<ITween> find(int id) const;
  // Drops the id from whichever map holds it; true (failure) when absent.
  bool remove(int id);
  // Advances every tween of both maps to now in id order and drops the finished ones.
  // Tweens registered meanwhile wait for the next frame.
  void update(uint32_t now);
  void clear();

  void selectMap(int index) { selected_ = index == 1 ? 1 : 0; }
  int getSelectedMap() const { return selected_; }
  const TweenMap& getMap(int index) const { return maps_[index == 1 ? 1 : 0]; }
  int getNextId() const { return nextId_; }
  std::size_t size() const { return maps_[0].size() + maps_[1].size(); }

 private:
  TweenMap maps_[2];
  int selected_ = 0;
  int nextId_ = 0;
  uint64_t generation_ = 0;
};

// The registry the engine and the layers share.
CTweenRegistry& tweenRegistry();

}  // namespace velmora
