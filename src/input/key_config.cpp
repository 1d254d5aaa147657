/*
 * Maps each role to a set of keys and two wheel flags, and asks the input whether any of them fits
 * the role. Wheel keys are kept apart from the set, so both roleDecided and roleHeld ask them
 * first.
 */
#include "input/key_config.h"

namespace velmora {

void CKeyConfig::addKey(int32_t role, int32_t key) {
  if (key == CInputBase::kKeyWheelUp) {
    // A role can have a wheel direction and keys at the same time; the wheel flags never go into
    // the key set.
    wheelUp_[role] = true;
  } else if (key == CInputBase::kKeyWheelDown) {
    wheelDown_[role] = true;
  } else {
    keys_[role].insert(key);
  }
}

void CKeyConfig::clearRole(int32_t role) {
  // Uses operator[], so clearing an unknown role adds empty entries for it.
  keys_[role].clear();
  wheelUp_[role] = false;
  wheelDown_[role] = false;
}

bool CKeyConfig::hasWheelUp(int32_t role) const {
  // find rather than operator[], so asking about an unknown role adds nothing to the map.
  const auto found = wheelUp_.find(role);
  return found != wheelUp_.end() && found->second;
}

bool CKeyConfig::hasWheelDown(int32_t role) const {
  const auto found = wheelDown_.find(role);
  return found != wheelDown_.end() && found->second;
}

template <typename Query>
bool CKeyConfig::askRole(int32_t role, Query query) {
  if (input_ == nullptr) return false;
  // Both wheel directions are asked, so each consumes the notch it reports.
  bool wheel = false;
  if (hasWheelUp(role) && query(*input_, CInputBase::kKeyWheelUp)) wheel = true;
  if (hasWheelDown(role) && query(*input_, CInputBase::kKeyWheelDown)) wheel = true;
  if (wheel) return true;
  const auto found = keys_.find(role);
  if (found == keys_.end()) return false;
  // std::set iterates in ascending key order and stops at the first key that answers true.
  for (int32_t key : found->second) {
    if (query(*input_, key)) return true;
  }
  return false;
}

bool CKeyConfig::roleDecided(int32_t role) {
  return askRole(role, [](CInputBase& input, int key) { return input.isDecide(key); });
}

bool CKeyConfig::roleHeld(int32_t role) {
  return askRole(role, [](CInputBase& input, int key) { return input.isDown(key); });
}

}  // namespace velmora
