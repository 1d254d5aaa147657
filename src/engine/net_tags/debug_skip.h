#pragma once
// Lua's debugSkip: fast-forwards the interpreter to a tag of the current file given by
// index, line or label.

namespace velmora {

class CLuaCall;

namespace lua_methods {
int debugSkip(CLuaCall& call);
}  // namespace lua_methods

}  // namespace velmora
