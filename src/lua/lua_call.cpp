/*
 * Reads one Lua call's arguments by their exact type, answering nullopt for any other type, and
 * pushes the call's results. Argument n sits at stack index n + 1 because the host object comes
 * first. The field readers push one value through pushField, read it at the top and pop it, so
 * they leave the stack as they found it.
 */
#include "lua/lua_call.h"

#include <cmath>

#include "lua/lua_host.h"

namespace velmora {

std::optional<std::string> CLuaCall::stringAt(int stackIndex) const {
  // Checking the type first keeps lua_tolstring from converting a number on the stack into a
  // string.
  if (lua_type(state_, stackIndex) != LUA_TSTRING) return std::nullopt;
  std::size_t length = 0;
  const char* text = lua_tolstring(state_, stackIndex, &length);
  // The length keeps any embedded zero bytes.
  return std::string(text, length);
}

std::optional<double> CLuaCall::numberAt(int stackIndex) const {
  if (lua_type(state_, stackIndex) != LUA_TNUMBER) return std::nullopt;
  return static_cast<double>(lua_tonumber(state_, stackIndex));
}

std::optional<bool> CLuaCall::booleanAt(int stackIndex) const {
  if (lua_type(state_, stackIndex) != LUA_TBOOLEAN) return std::nullopt;
  return lua_toboolean(state_, stackIndex) != 0;
}

void CLuaCall::pushField(int n, const char* key) const {
  if (!isTable(n)) {
    lua_pushnil(state_);
    return;
  }
  lua_pushstring(state_, key);
  // index(n) is an absolute index, so pushing the key does not move the table.
  lua_rawget(state_, index(n));
}

int CLuaCall::fieldType(int n, const char* key) const {
  pushField(n, key);
  const int type = lua_type(state_, -1);
  lua_pop(state_, 1);
  return type;
}

std::optional<std::string> CLuaCall::fieldString(int n, const char* key) const {
  pushField(n, key);
  std::optional<std::string> value = stringAt(-1);
  lua_pop(state_, 1);
  return value;
}

std::optional<double> CLuaCall::fieldNumber(int n, const char* key) const {
  pushField(n, key);
  std::optional<double> value = numberAt(-1);
  lua_pop(state_, 1);
  return value;
}

std::optional<bool> CLuaCall::fieldBoolean(int n, const char* key) const {
  pushField(n, key);
  std::optional<bool> value = booleanAt(-1);
  lua_pop(state_, 1);
  return value;
}

std::optional<std::string> CLuaCall::elementString(int n, int element) const {
  if (!isTable(n)) return std::nullopt;
  lua_rawgeti(state_, index(n), element);
  std::optional<std::string> value = stringAt(-1);
  lua_pop(state_, 1);
  return value;
}

int32_t CLuaCall::toInt32(double value) {
  // For example, 3.9 gives 3, -3.9 gives -3 and 1e10 gives INT32_MAX.
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

int CLuaCall::bad() const { return bad(badArgument_); }

int CLuaCall::bad(const char* utf8Message) const {
  // It always answers 0, so a method can return bad() as its result count.
  if (utf8Message != nullptr && host_.logEnabled(1)) host_.log(1, host_.message(utf8Message));
  return 0;
}

int CLuaCall::push(bool value) const {
  lua_pushboolean(state_, value ? 1 : 0);
  return 1;
}

int CLuaCall::push(double value) const {
  lua_pushnumber(state_, static_cast<lua_Number>(value));
  return 1;
}

int CLuaCall::push(std::string_view value) const {
  lua_pushlstring(state_, value.data(), value.size());
  return 1;
}

}  // namespace velmora
