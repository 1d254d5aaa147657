#pragma once
// The engine's key configuration: the default keys of every role, Alt+Enter kept out of
// the roles, and the keys map in saved games.

#include <cstdint>

#include "input/key_config.h"
#include "stream/serializable.h"

namespace velmora {

class CVelmoraKeyConfig final : public CKeyConfig, public ISerializable {
 public:
  // The roles the engine asks, and what it does with them.
  enum Role : int32_t {
    kRoleProceed = 0,          // a click wait goes on; a skippable video ends
    kRoleRightClick = 1,       // opens the right-click scenario
    kRoleLeaveRightClick = 2,  // leaves it
    kRoleHide = 3,             // hides the message layers
    kRoleShow = 4,             // shows them again
    kRoleBacklog = 5,          // opens the backlog
    kRoleCloseBacklog = 6,
    kRoleBacklogOlder = 7,
    kRoleBacklogNewer = 8,
    kRoleAutoStart = 9,
    kRoleAutoStop = 10,         // unless automode set stopbyclick to "0"
    kRoleAutoStopNoClick = 11,  // after automode set stopbyclick to "0"
    kRoleSkipStart = 12,
    kRoleSkipStop = 13,
    kRoleControlSkip = 14,  // skip while held (roleHeld)
    kRoleAvoid = 15,
    kRoleLeaveAvoid = 16,
  };
  static constexpr int32_t kRoleCount = 17;

  // With the default keys of every role.
  explicit CVelmoraKeyConfig(CInputBase* input = currentInput());

  // roleDecided, except that Alt+Enter never counts for a role holding Enter.
  bool roleTriggered(int32_t role);

  // The keys map only (field 0); the wheel directions keep their defaults.
  void serialize(CSerializer& serializer) const override;
  void deserialize(CSerializer& serializer) override;
};

}  // namespace velmora
