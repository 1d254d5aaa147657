// Host methods over the engine's touch handler: the contacts and the gesture settings.
#include <cmath>

#include <lua.hpp>

#include "engine/lua_bindings/lua_methods.h"
#include "engine/ui_tags/user_interface.h"
#include "engine/velmora.h"
#include "input/touch_input.h"
#include "lua/lua_call.h"

namespace velmora::lua_methods {

namespace {
// Every method here reaches the touch handler through the engine held as the call's context.
CVelmoraTouch& touchOf(const CLuaCall& call) { return call.context<CVelmora>().ui().touch(); }
}  // namespace

int getTouchCount(CLuaCall& call) {
  // The count is returned to Lua as one number.
  return call.push(static_cast<double>(touchOf(call).getTouchCount()));
}

int getTouchPoint(CLuaCall& call) {
  // Client pixels become game coordinates with the input's pointer mapping.
  const CVelmoraInput& input = call.context<CVelmora>().input();
  lua_State* state = call.state();
  const auto points = touchOf(call).getTouchPoints();
  // The result is keyed by touch id, and each value is a table holding x and y.
  lua_createtable(state, 0, static_cast<int>(points.size()));
  for (const auto& [id, point] : points) {
    lua_pushnumber(state, id);
    lua_createtable(state, 0, 2);
    const auto map = [&input](int v, float offset) {
      // Subtracts the offset, scales, then rounds half up. With offset 40, scale 0.5 and v = 141:
      // (141 - 40) * 0.5 + 0.5 = 51, and the floor is 51.
      return std::floor((static_cast<float>(v) - offset) * input.getScale() + 0.5f);
    };
    lua_pushnumber(state, map(point.getX(), input.getOffsetX()));
    lua_setfield(state, -2, "x");
    lua_pushnumber(state, map(point.getY(), input.getOffsetY()));
    lua_setfield(state, -2, "y");
    // The stack holds the outer table, the id and the point table, so this sets outer[id] = point
    // and pops both.
    lua_settable(state, -3);
  }
  // One result, the table.
  return 1;
}

int setUseMultiTouch(CLuaCall& call) {
  const std::optional<double> limit = call.number(1);
  // A missing or non-number argument is reported through call.bad and changes nothing.
  if (!limit) return call.bad();
  touchOf(call).setFingerLimit(CLuaCall::toInt32(*limit));
  return call.none();
}

int setUseTouchHold(CLuaCall& call) {
  const std::optional<bool> on = call.boolean(1);
  // Only a boolean argument is accepted.
  if (!on) return call.bad();
  touchOf(call).setTouchHold(*on);
  return call.none();
}

int setFlickSensitivity(CLuaCall& call) {
  const std::optional<double> pixels = call.number(1);
  if (!pixels) return call.bad();
  touchOf(call).setFlickSensitivity(CLuaCall::toInt32(*pixels));
  return call.none();
}

}  // namespace velmora::lua_methods
