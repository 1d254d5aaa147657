#pragma once
// The engine side of the Lua host: the methods of the host object, the filters and hooks
// the engine calls, Lua blocks run as scenario files load, and the calllua, callnative
// and lua tags.

#include <string>

#include "lua/lua_host.h"

namespace velmora {

class CVelmora;

void registerLuaBindings(CVelmora& engine);

// Calls the hook function `name` (nothing when empty). A failure is logged at level 1 as
// "[Lua] <label> <name>: <error>" and the name is forgotten, so a broken hook runs once.
// True on failure.
bool callLuaHook(CVelmora& engine, std::string& name, const char* label,
                 const CLua::Params& params = {});

}  // namespace velmora
