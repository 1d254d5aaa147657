/*
 * Converts between the engine's tag records and Lua values. pushTagTable leaves one new table with
 * command, line and parameter fields on the Lua stack. buildTag reads a Lua string or table
 * argument back into a tag, using floorText to turn number parameters into integer text.
 */
#include "engine/lua_bindings/lua_tag_table.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <lua.hpp>

#include "lua/lua_call.h"
#include "lua/lua_host.h"

namespace velmora {

namespace {
// The decimal text of floor(value), as the integer it is.
std::string floorText(double value) {
  const double floored = std::floor(value);
  // A NaN value stays NaN after floor and is written as "0".
  if (std::isnan(floored)) return "0";
  char buffer[64];
  // Magnitudes below about 2^63 fit a long long and print exactly, so 3.7 gives "3" and -2.5 gives
  // "-3". Larger values and infinities go through %.0f instead.
  if (std::fabs(floored) < 9.2e18) {
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(floored));
  } else {
    std::snprintf(buffer, sizeof buffer, "%.0f", floored);
  }
  return buffer;
}
}  // namespace

void pushTagTable(lua_State* state, const CScriptBlock& tag) {
  // Reserves room for the three named fields set below.
  lua_createtable(state, 0, 3);
  lua_pushlstring(state, tag.name.data(), tag.name.size());
  lua_setfield(state, -2, "command");
  lua_pushnumber(state, tag.line);
  lua_setfield(state, -2, "line");
  // pushParams leaves the parameter value on top of the stack, and setfield moves it into the tag
  // table.
  pushParams(state, tag.params);
  lua_setfield(state, -2, "parameter");
}

std::optional<CScriptBlock> buildTag(const CLuaCall& call, int n, bool debugMode) {
  CScriptBlock tag;
  if (std::optional<std::string> name = call.string(n)) {
    tag.name = std::move(*name);
  } else if (call.isTable(n)) {
    std::optional<std::string> name = call.elementString(n, 1);
    if (!name) return std::nullopt;
    tag.name = std::move(*name);
    lua_State* state = call.state();
    // The table is addressed through this index for the whole traversal, while each key and value
    // is pushed above it.
    const int table = CLuaCall::index(n);
    // A nil key starts the lua_next traversal from the table's first entry.
    lua_pushnil(state);
    while (lua_next(state, table) != 0) {
      // Keys are read without lua_tostring, which would change them under lua_next.
      if (lua_type(state, -2) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* key = lua_tolstring(state, -2, &length);
        if (std::optional<std::string> value = call.stringAt(-1)) {
          tag.params[std::string(key, length)] = std::move(*value);
        } else if (std::optional<double> number = call.numberAt(-1)) {
          tag.params[std::string(key, length)] = floorText(*number);
        }
      }
      // Pops the value and leaves the key, which lua_next needs to find the following entry.
      lua_pop(state, 1);
    }
  } else {
    return std::nullopt;
  }
  // An empty name makes no tag, whether it came from a string or from element 1.
  if (tag.name.empty()) return std::nullopt;
  // -1 is the line whenever no caller position is recorded.
  tag.line = -1;
  if (debugMode) {
    std::string source;
    int line = 0;
    if (call.host().callerPosition(source, line) && line > 0) {
      tag.line = -line;
      // A chunk name beginning with '@' names a file: "@scene.lua" gives "scene.lua". Any other
      // source leaves sourceFile unset.
      if (!source.empty() && source.front() == '@') tag.sourceFile = source.substr(1);
    }
  }
  return tag;
}

}  // namespace velmora
