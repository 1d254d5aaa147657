// Host methods over the engine's input: key queries by raw key index, the pointer and the
// per-frame key overrides.
#include <lua.hpp>

#include "engine/lua_bindings/lua_methods.h"
#include "engine/velmora.h"
#include "input/velmora_input.h"
#include "lua/lua_call.h"

namespace velmora::lua_methods {

namespace {
CVelmoraInput& inputOf(const CLuaCall& call) { return call.context<CVelmora>().input(); }

// A key query: a number argument, the boolean answer of `query`.
template <bool (CVelmoraInput::*query)(int)>
int keyQuery(CLuaCall& call) {
  const std::optional<double> key = call.number(1);
  if (!key) return call.bad();
  return call.push((inputOf(call).*query)(CLuaCall::toInt32(*key)));
}
}  // namespace

int isPush(CLuaCall& call) { return keyQuery<&CVelmoraInput::isPush>(call); }
int isDown(CLuaCall& call) { return keyQuery<&CVelmoraInput::isDown>(call); }
int isDownEdge(CLuaCall& call) { return keyQuery<&CVelmoraInput::isDownEdge>(call); }
int isUpEdge(CLuaCall& call) { return keyQuery<&CVelmoraInput::isUpEdge>(call); }
int isDecide(CLuaCall& call) { return keyQuery<&CVelmoraInput::isDecide>(call); }

int getMousePoint(CLuaCall& call) {
  const auto pointer = inputOf(call).getPointer();
  lua_State* state = call.state();
  lua_createtable(state, 0, 2);
  lua_pushnumber(state, pointer.getX());
  lua_setfield(state, -2, "x");
  lua_pushnumber(state, pointer.getY());
  lua_setfield(state, -2, "y");
  return 1;
}

int overrideKey(CLuaCall& call) {
  if (!call.isTable(1)) return call.bad();
  // Absent fields and fields of other types keep their defaults.
  const int32_t key = CLuaCall::toInt32(call.fieldNumber(1, "key").value_or(-1));
  const int32_t status = CLuaCall::toInt32(call.fieldNumber(1, "status").value_or(-1));
  if (inputOf(call).overrideKey(key, status)) return call.bad();
  return call.none();
}

}  // namespace velmora::lua_methods
