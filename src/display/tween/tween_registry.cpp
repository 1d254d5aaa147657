/*
 * Stores tweens by id in one of two maps and advances them each frame. Every add, remove and clear
 * bumps generation_, which update uses to detect whether a tween's update changed the maps under
 * it. Ids are not reused, because nextId_ only ever grows.
 */
#include "display/tween/tween_registry.h"

namespace velmora {

int CTweenRegistry::add(std::shared_ptr<ITween> tween) {
  // The id is spent even for a null tween, which is then not stored.
  const int id = nextId_++;
  if (tween) maps_[selected_].emplace(id, std::move(tween));
  ++generation_;
  return id;
}

std::shared_ptr<ITween> CTweenRegistry::find(int id) const {
  for (const TweenMap& map : maps_) {
    auto it = map.find(id);
    if (it != map.end()) return it->second;
  }
  return nullptr;
}

bool CTweenRegistry::remove(int id) {
  for (TweenMap& map : maps_) {
    auto it = map.find(id);
    if (it != map.end()) {
      map.erase(it);
      ++generation_;
      return false;
    }
  }
  return true;
}

void CTweenRegistry::update(uint32_t now) {
  // Tweens added during this pass get ids at or above limit; since each map is ordered by id, the
  // loop stops at the first of them.
  const int limit = nextId_;
  for (TweenMap& map : maps_) {
    auto it = map.begin();
    while (it != map.end() && it->first < limit) {
      const int id = it->first;
      // Held: a completion may remove this very tween from the registry.
      std::shared_ptr<ITween> tween = it->second;
      const uint64_t generation = generation_;
      const bool done = tween->update(now);
      if (generation == generation_) {
        it = done ? map.erase(it) : std::next(it);
        continue;
      }
      // The maps changed under the call: find our place again by id.
      if (done) {
        auto again = map.find(id);
        // The entry is erased only if that id still holds the same tween object.
        if (again != map.end() && again->second == tween) map.erase(again);
      }
      // upper_bound resumes just after id, whether or not that entry survived.
      it = map.upper_bound(id);
    }
  }
}

void CTweenRegistry::clear() {
  maps_[0].clear();
  maps_[1].clear();
  ++generation_;
}

CTweenRegistry& tweenRegistry() {
  static CTweenRegistry registry;
  return registry;
}

}  // namespace velmora
