#pragma once
// Roles (proceed, open the backlog, start auto mode, ...) mapped to sets of keys.

#include <cstdint>
#include <map>
#include <set>

#include "input/input_base.h"

namespace velmora {

class CKeyConfig {
 public:
  using KeyMap = std::map<int32_t, std::set<int32_t>>;

  // The input the roles are asked of: the current input unless given.
  explicit CKeyConfig(CInputBase* input = currentInput()) : input_(input) {}
  virtual ~CKeyConfig() = default;

  // 136 and 137 give the role a wheel direction; other keys join its set.
  void addKey(int32_t role, int32_t key);
  // The role is left without keys and wheel directions.
  void clearRole(int32_t role);
  // The role's wheel directions first (each consuming the notch it reports), then its keys
  // in ascending order, each asked isDecide.
  bool roleDecided(int32_t role);
  // The same, asking isDown.
  bool roleHeld(int32_t role);

  const KeyMap& keys() const { return keys_; }
  bool hasWheelUp(int32_t role) const;
  bool hasWheelDown(int32_t role) const;
  CInputBase* input() const { return input_; }

 protected:
  CInputBase* input_;
  KeyMap keys_;
  std::map<int32_t, bool> wheelUp_;
  std::map<int32_t, bool> wheelDown_;

 private:
  template <typename Query>
  bool askRole(int32_t role, Query query);
};

}  // namespace velmora
