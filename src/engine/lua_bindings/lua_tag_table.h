#pragma once
// Tag records to Lua tables ({command, line, parameter}) and tags built from Lua arguments.

#include <optional>

#include "script/script_block.h"

struct lua_State;

namespace velmora {

class CLuaCall;

void pushTagTable(lua_State* state, const CScriptBlock& tag);
// Argument n as a tag: a string is a name without parameters; a table names the tag at
// element 1, its other string keys are parameters (numbers written as their floor,
// strings unchanged, other values left out). The line is -1, or with `debugMode` minus
// the calling Lua line, the source file taken from a Lua file's "@name". None when the
// argument makes no tag.
std::optional<CScriptBlock> buildTag(const CLuaCall& call, int n, bool debugMode);

}  // namespace velmora
