/*
 * Hosts a Lua state for scripts. The constructor makes a methods table, reachable as the global
 * CLua and by registry reference, and a userdata host object whose __index is that table.
 * addMethod puts C closures into that table, and they all run through invoke with their
 * MethodEntry. Functions and filters are called protected, with the error text left in text_, and
 * invoke records the calling thread in calling_ so log lines carry the position of the calling Lua
 * code.
 */
#include "lua/lua_host.h"

#include <exception>

#include <lua.hpp>

#include "file/encoding.h"
#include "lua/lua_call.h"
#include "script/engine_text.h"
#include "script/script_block.h"

namespace velmora {

namespace {
constexpr const char* kHostName = "CLua";
constexpr const char* kFunctionNotFound = "指定されたfunctionが見つかりません";

// Strings and numbers are read as text; any other error object, such as a table, gets a fixed
// text.
std::string errorText(lua_State* state) {
  const int type = lua_type(state, -1);
  const char* text = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(state, -1) : nullptr;
  return text != nullptr ? std::string(text) : std::string("(error object is not a string)");
}
}  // namespace

void pushParams(lua_State* state, const CLua::Params& params) {
  // The table's hash part is sized for the pairs, and lua_rawset at -3 sets each key and value and
  // pops them, skipping metamethods.
  lua_createtable(state, 0, static_cast<int>(params.size()));
  for (const auto& [key, value] : params) {
    lua_pushlstring(state, key.data(), key.size());
    lua_pushlstring(state, value.data(), value.size());
    lua_rawset(state, -3);
  }
}

CLua::CLua(int charset) : state_(luaL_newstate()), charset_(charset) {
  // luaL_newstate gives null when it cannot allocate.
  if (state_ == nullptr) throw std::bad_alloc();
  luaL_openlibs(state_);

  // The methods table is the class: the global "CLua" and the host object's __index.
  lua_newtable(state_);
  lua_pushvalue(state_, -1);
  lua_setglobal(state_, kHostName);
  lua_pushvalue(state_, -1);
  // Each copy is consumed by lua_setglobal and luaL_ref, which leaves the table itself at the top.
  methodsReference_ = luaL_ref(state_, LUA_REGISTRYINDEX);

  // The userdata's one byte is never read. Its metatable's __metatable string makes getmetatable
  // answer that string and makes setmetatable fail from scripts.
  lua_newuserdata(state_, 1);
  lua_newtable(state_);
  lua_pushvalue(state_, -3);
  lua_setfield(state_, -2, "__index");
  lua_pushstring(state_, kHostName);
  lua_setfield(state_, -2, "__metatable");
  lua_setmetatable(state_, -2);
  hostReference_ = luaL_ref(state_, LUA_REGISTRYINDEX);
  // Pops the methods table, leaving the stack as it was.
  lua_pop(state_, 1);

  openSocket();
}

CLua::~CLua() { lua_close(state_); }

void CLua::openSocket() {
  // Scripts get LuaSocket's "socket" table when the module is installed; the engine itself
  // never needs it, so a missing module is no error.
  lua_getglobal(state_, "require");
  lua_pushstring(state_, "socket");
  if (lua_pcall(state_, 1, 1, 0) == 0 && lua_istable(state_, -1)) {
    lua_setglobal(state_, "socket");
  } else {
    lua_pop(state_, 1);
  }
}

void CLua::addMethod(const char* name, Method method, const char* badArgument, void* context) {
  // A deque keeps earlier entries in place as it grows, so the pointers already held by closures
  // stay valid.
  methods_.push_back(MethodEntry{method, badArgument, context, this});
  lua_rawgeti(state_, LUA_REGISTRYINDEX, methodsReference_);
  lua_pushlightuserdata(state_, &methods_.back());
  lua_pushcclosure(state_, &CLua::invoke, 1);
  // A name added twice replaces the closure in the table.
  lua_setfield(state_, -2, name);
  lua_pop(state_, 1);
}

int CLua::invoke(lua_State* state) {
  const auto* entry = static_cast<const MethodEntry*>(lua_touserdata(state, lua_upvalueindex(1)));
  CLuaCall call(state, *entry->host, entry->badArgument, entry->context);
  // Positions in log lines are read from the thread that called.
  lua_State* const outer = entry->host->calling_;
  // Restore puts the outer value back on return and on a caught exception, so a nested method call
  // leaves calling_ as the outer call saw it.
  entry->host->calling_ = state;
  struct Restore {
    CLua* host;
    lua_State* outer;
    ~Restore() { host->calling_ = outer; }
  } restore{entry->host, outer};
  // Nothing may unwind through the Lua library's C frames: a failing engine call ends
  // the method without results.
  try {
    return entry->method(call);
  } catch (const std::exception& error) {
    entry->host->log(1, error.what());
  }
  return 0;
}

void CLua::pushHost(lua_State* state) const {
  lua_rawgeti(state, LUA_REGISTRYINDEX, hostReference_);
}

void CLua::setReference(int& reference, lua_State* state, int index) {
  // luaL_unref ignores negative references, so clearing an unset filter does nothing.
  luaL_unref(state_, LUA_REGISTRYINDEX, reference);
  reference = kNoReference;
  if (lua_isnoneornil(state, index)) return;
  // The caller may run in a coroutine; references live in the main state.
  lua_pushvalue(state, index);
  // The copy is moved, so the caller's own stack keeps its value.
  lua_xmove(state, state_, 1);
  reference = luaL_ref(state_, LUA_REGISTRYINDEX);
}

std::string CLua::runChunk(const std::string& code) { return runBuffer(code, code); }

std::string CLua::runBuffer(const std::string& code, const std::string& chunkName,
                            lua_State* thread) {
  lua_State* const state = thread != nullptr ? thread : state_;
  if (luaL_loadbuffer(state, code.data(), code.size(), chunkName.c_str()) != 0 ||
      lua_pcall(state, 0, 0, 0) != 0) {
    std::string error = errorText(state);
    lua_pop(state, 1);
    return error;
  }
  return {};
}

bool CLua::protectedCall(int arguments) {
  if (lua_pcall(state_, arguments, 1, 0) != 0) {
    text_ = errorText(state_);
    lua_pop(state_, 1);
    return true;
  }
  return false;
}

bool CLua::callFunction(const std::string& name, const Params& params) {
  // Every exit restores this top, dropping the walked values and any result.
  const int top = lua_gettop(state_);
  lua_pushvalue(state_, LUA_GLOBALSINDEX);
  // Each part names a field of the value before it; parts split at '.' outside
  // multibyte characters.
  std::size_t start = 0;
  bool found = true;
  // For "menu.open", the '.' at 4 fetches "menu" from the globals, then the end fetches "open"
  // from that table; each lua_remove drops the container.
  for (std::size_t i = 0; i <= name.size();) {
    if (i == name.size() || name[i] == '.') {
      if (!lua_istable(state_, -1)) {
        found = false;
        break;
      }
      lua_pushlstring(state_, name.data() + start, i - start);
      lua_rawget(state_, -2);
      lua_remove(state_, -2);
      start = ++i;
      continue;
    }
    // Bytes after a lead byte, as many as leadExtra gives for the engine charset, are stepped over
    // without testing for '.'.
    i += 1 + static_cast<std::size_t>(leadExtra(static_cast<unsigned char>(name[i]), charset_));
  }
  if (!found || !lua_isfunction(state_, -1)) {
    lua_settop(state_, top);
    text_ = message(kFunctionNotFound);
    return true;
  }
  pushHost(state_);
  if (!params.empty()) pushParams(state_, params);
  // The host is always argument 1, and the params table is argument 2 only when it was pushed.
  const bool failed = protectedCall(params.empty() ? 1 : 2);
  lua_settop(state_, top);
  return failed;
}

bool CLua::pushFilter(int reference, int type) {
  if (reference == kNoReference) return false;
  lua_rawgeti(state_, LUA_REGISTRYINDEX, reference);
  // A value of another type counts as no filter.
  if (lua_type(state_, -1) == type) return true;
  lua_pop(state_, 1);
  return false;
}

bool CLua::callFilter(int arguments, double& answer) {
  answer = 0;
  const bool failed = protectedCall(arguments);
  if (!failed) {
    // Any result that is not a number, such as true, leaves answer at 0.
    if (lua_type(state_, -1) == LUA_TNUMBER) answer = lua_tonumber(state_, -1);
    lua_pop(state_, 1);
  }
  return failed;
}

bool CLua::filterTag(const CScriptBlock& tag, bool& consumed) {
  consumed = false;
  // The tag filter is a table keyed by tag name, and its function for this tag replaces the table
  // on the stack.
  if (!pushFilter(tagFilter_, LUA_TTABLE)) return false;
  lua_pushlstring(state_, tag.name.data(), tag.name.size());
  lua_rawget(state_, -2);
  lua_remove(state_, -2);
  if (!lua_isfunction(state_, -1)) {
    lua_pop(state_, 1);
    return false;
  }
  pushHost(state_);
  pushParams(state_, tag.params);
  double answer = 0;
  const bool failed = callFilter(2, answer);
  consumed = answer != 0;
  return failed;
}

bool CLua::filterEvent(const std::string& name, const Params& params, int& answer) {
  answer = 0;
  if (!pushFilter(eventFilter_, LUA_TFUNCTION)) return false;
  pushHost(state_);
  lua_pushlstring(state_, name.data(), name.size());
  pushParams(state_, params);
  double result = 0;
  const bool failed = callFilter(3, result);
  // The result is truncated and clamped, so 2.7 gives 2.
  answer = CLuaCall::toInt32(result);
  return failed;
}

bool CLua::filterLog(const std::string& line, bool& consumed) {
  consumed = false;
  if (!pushFilter(logFilter_, LUA_TFUNCTION)) return false;
  pushHost(state_);
  lua_pushlstring(state_, line.data(), line.size());
  double answer = 0;
  const bool failed = callFilter(2, answer);
  consumed = answer != 0;
  return failed;
}

std::string CLua::message(const char* utf8) const { return engineText(utf8, charset_); }

bool CLua::callerPosition(std::string& source, int& line, int level) const {
  lua_Debug record;
  // Outside any method, the main thread is asked.
  lua_State* const state = calling_ != nullptr ? calling_ : state_;
  if (lua_getstack(state, level, &record) == 0 || lua_getinfo(state, "Sl", &record) == 0) {
    return false;
  }
  source = record.source != nullptr ? record.source : "";
  line = record.currentline;
  return true;
}

void CLua::log(int level, const std::string& text, bool raw) {
  if (!logEnabled(level)) return;
  std::string line;
  if (!raw) {
    std::string source;
    int current = 0;
    if (callerPosition(source, current) && !source.empty() && source.front() == '@') {
      line = source.substr(1) + "(" + std::to_string(current) + "): ";
    } else {
      line = "Lua: ";
    }
  }
  line += text;
  logSink_(level, line);
}

}  // namespace velmora
