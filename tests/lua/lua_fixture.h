#pragma once
// An engine over in-memory files with helpers to run Lua in its host and read globals back.

#include <string>

#include <lua.hpp>

#include "engine/engine_fixture.h"
#include "lua/lua_host.h"

namespace velmora::test {

// A global as text: tostring of its value ("nil" when unset).
inline std::string luaGlobalText(lua_State* state, const char* name) {
  lua_getglobal(state, "tostring");
  lua_getglobal(state, name);
  lua_call(state, 1, 1);
  std::string text = lua_tostring(state, -1);
  lua_pop(state, 1);
  return text;
}

class LuaTest : public EngineTest {
 protected:
  CLua& lua() { return engine_->lua(); }
  // Defines `function f(e) <body> end` and calls it with the host; true when it failed.
  bool callBody(const std::string& body) {
    EXPECT_EQ(lua().runChunk("function f(e) " + body + " end"), "");
    return lua().callFunction("f", {});
  }
  std::string global(const char* name) { return luaGlobalText(lua().state(), name); }
};

}  // namespace velmora::test
