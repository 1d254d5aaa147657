// Host methods over the scripts and the interpreter: Lua files, the Lua log, game files,
// tags, variables, the filters and the interpreter's context.
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include <lua.hpp>

#include "engine/lua_bindings/lua_methods.h"
#include "engine/lua_bindings/lua_tag_table.h"
#include "engine/velmora.h"
#include "file/encoding.h"
#include "file/file.h"
#include "file/file_bytes.h"
#include "lua/lua_call.h"
#include "lua/lua_host.h"
#include "pack/pack_registry.h"
#include "platform/platform.h"

namespace velmora::lua_methods {

namespace {
// Messages passed to call.bad when include, file or getScriptBlock cannot find their target.
constexpr const char* kIncludeNotFound = "includeで対象のファイルが見つかりません";
constexpr const char* kFileNotFound = "指定されたファイルが見つかりません";
constexpr const char* kBlockNotFound =
    "getScriptBlockの引数が不正です。指定されたブロックは見つかりません";

CVelmora& engineOf(const CLuaCall& call) { return call.context<CVelmora>(); }

// An empty error means the chunk ran without error, so nothing is logged.
void logLuaError(CLua& host, const std::string& error) {
  if (!error.empty()) host.log(1, error);
}

// The code numbers scripts name conversions by.
int encodingCode(const std::string& name) {
  if (name == "sjis") return kCodeSjis;
  if (name == "jis") return kCodeJis;
  if (name == "euc") return kCodeEucJp;
  if (name == "utf8") return kCodeUtf8;
  return kCodeNone;
}

// Walks the table argument n and hands each string key with its stack index to `field`;
// a key that is no string, or a field `field` refuses, makes the walk answer true.
template <class Field>
bool forEachField(const CLuaCall& call, int n, Field field) {
  lua_State* state = call.state();
  lua_pushnil(state);
  while (lua_next(state, CLuaCall::index(n)) != 0) {
    bool refused = lua_type(state, -2) != LUA_TSTRING;
    if (!refused) refused = field(std::string(lua_tostring(state, -2)), lua_gettop(state));
    lua_pop(state, 1);
    if (refused) {
      lua_pop(state, 1);
      return true;
    }
  }
  return false;
}
}  // namespace

int include(CLuaCall& call) {
  const std::optional<std::string> path = call.string(1);
  if (!path) return call.bad();
  CLua& host = call.host();
  // A loose file runs as a Lua file under its own name, so log lines point into it.
  CFile loose;
  // open answers false on success: a loose file is tried first and run under an "@" chunk name,
  // which Lua reads as a file name; only when it cannot be opened are the engine's files tried.
  if (!loose.open(*path)) {
    logLuaError(host, host.runBuffer(readWholeFile(loose), "@" + *path, call.state()));
    return call.none();
  }
  std::shared_ptr<CFile> packed = engineOf(call).files().create();
  if (packed->open(*path)) return call.bad(kIncludeNotFound);
  // Run errors are logged at level 1 and never reach the calling script.
  logLuaError(host, host.runBuffer(readWholeFile(*packed), *path, call.state()));
  return call.none();
}

int debug(CLuaCall& call) {
  CLua& host = call.host();
  // A string argument is logged as is at level 0.
  if (const std::optional<std::string> text = call.string(1)) {
    host.log(0, *text);
    return call.none();
  }
  if (!call.isTable(1)) return call.bad();
  int level = 0;
  std::string data;
  bool raw = false;
  // Every key must be level, data or raw with the matching type: {level = 2, data = "x"} logs x at
  // level 2, not raw, while {lvl = 1} or {level = "2"} is refused.
  const bool refused = forEachField(call, 1, [&](const std::string& key, int value) {
    if (key == "level" && call.numberAt(value)) {
      level = CLuaCall::toInt32(*call.numberAt(value));
    } else if (key == "data" && call.stringAt(value)) {
      data = *call.stringAt(value);
    } else if (key == "raw" && call.booleanAt(value)) {
      raw = *call.booleanAt(value);
    } else {
      return true;
    }
    return false;
  });
  if (refused) return call.bad();
  host.log(level, data, raw);
  return call.none();
}

int setHttpResponse(CLuaCall& call) {
  std::optional<std::string> text = call.string(1);
  if (!text) return call.bad();
  call.host().setText(std::move(*text));
  return call.none();
}

int now(CLuaCall& call) {
  const uint32_t clock =
      platform::hasCurrent() ? platform::current().clock().now() : engineOf(call).frameTime();
  // Uses the platform clock when one exists, else the engine's frame time, masked to 31 bits so it
  // stays nonnegative as a signed 32-bit value; for example 0x80000005 becomes 5.
  return call.push(static_cast<double>(clock & 0x7FFFFFFFu));
}

int random(CLuaCall& call) {
  // One generator, seeded once from random_device, serves all calls; each result is a raw 32-bit
  // draw from 0 to 4294967295, not scaled.
  static std::mt19937 source(static_cast<std::mt19937::result_type>(std::random_device{}()));
  return call.push(static_cast<double>(source()));
}

int convertEncoding(CLuaCall& call) {
  if (!call.isTable(1)) return call.bad();
  // to must name a known code or the call fails; a missing or unknown from passes kCodeNone, and a
  // missing source converts an empty string.
  const std::optional<std::string> to = call.fieldString(1, "to");
  const int toCode = to ? encodingCode(*to) : kCodeNone;
  if (toCode == kCodeNone) return call.bad();
  const std::optional<std::string> from = call.fieldString(1, "from");
  const std::string source = call.fieldString(1, "source").value_or(std::string());
  return call.push(convertCode(source, from ? encodingCode(*from) : kCodeNone, toCode));
}

int file(CLuaCall& call) {
  const std::optional<std::string> path = call.string(1);
  if (!path) return call.bad();
  std::shared_ptr<CFile> file = engineOf(call).files().create();
  // open answers true on failure.
  if (file->open(*path)) return call.bad(kFileNotFound);
  return call.push(readWholeFile(*file));
}

int isFileExists(CLuaCall& call) {
  const std::optional<std::string> path = call.string(1);
  if (!path) return call.bad();
  std::shared_ptr<CFile> file = engineOf(call).files().create();
  // open answers false on success, hence the negation; existence means the engine's file set can
  // open the path.
  return call.push(!file->open(*path));
}

int setMagicPath(CLuaCall& call) {
  // The argument is a sequence {name, path}; an empty path removes name's entry under the
  // registry's lock instead of setting it.
  const std::optional<std::string> name = call.elementString(1, 1);
  const std::optional<std::string> path = call.elementString(1, 2);
  if (!name || !path) return call.bad();
  if (path->empty()) {
    CPackRegistry& registry = packRegistry();
    std::lock_guard lock(registry.mutex);
    registry.magicPaths.erase(*name);
  } else {
    velmora::setMagicPath(*name, *path);
  }
  return call.none();
}

int tag(CLuaCall& call) {
  CVelmora& engine = engineOf(call);
  // buildTag gets the debug-mode flag; the tag runs at once, whereas enqueueTag queues it.
  std::optional<CScriptBlock> built = buildTag(call, 1, engine.engineLog().debugMode() != 0);
  if (!built) return call.bad();
  engine.execute(*built, false);
  return call.none();
}

int enqueueTag(CLuaCall& call) {
  CVelmora& engine = engineOf(call);
  std::optional<CScriptBlock> built = buildTag(call, 1, engine.engineLog().debugMode() != 0);
  if (!built) return call.bad();
  engine.enqueue(std::move(*built));
  return call.none();
}

int var(CLuaCall& call) {
  const std::optional<std::string> name = call.string(1);
  if (!name) return call.bad();
  return call.push(engineOf(call).variables().getString(*name));
}

int setTagFilter(CLuaCall& call) {
  if (!call.isTable(1)) return call.bad();
  // The tag filter is a table, while the event and log filters must be functions.
  call.host().setTagFilter(call.state(), CLuaCall::index(1));
  return call.none();
}

int setEventFilter(CLuaCall& call) {
  if (!call.isFunction(1)) return call.bad();
  call.host().setEventFilter(call.state(), CLuaCall::index(1));
  return call.none();
}

int setLogFilter(CLuaCall& call) {
  if (!call.isFunction(1)) return call.bad();
  call.host().setLogFilter(call.state(), CLuaCall::index(1));
  return call.none();
}

int getScriptStatus(CLuaCall& call) {
  return call.push(static_cast<double>(engineOf(call).state()));
}

int setScriptStatus(CLuaCall& call) {
  const std::optional<double> state = call.number(1);
  if (!state) return call.bad();
  // Directly, without the side effects of a state change.
  CVelmora::CCaret& caret = engineOf(call).caret();
  // prevState receives the old state, as a state change would record it.
  caret.prevState = caret.state;
  caret.state = CLuaCall::toInt32(*state);
  return call.none();
}

int getScriptWaitReason(CLuaCall& call) {
  const CVelmora::CCaret& caret = engineOf(call).caret();
  lua_State* state = call.state();
  lua_newtable(state);
  // Only active wait reasons become fields; with none the table is empty.
  if (caret.waitTime) {
    lua_pushnumber(state, caret.waitUntil);
    lua_setfield(state, -2, "time");
  }
  if (caret.waitTextTween) {
    lua_pushboolean(state, 1);
    lua_setfield(state, -2, "textTween");
  }
  if (caret.waitTextClearTween) {
    lua_pushboolean(state, 1);
    lua_setfield(state, -2, "textClearTween");
  }
  if (caret.waitSound) {
    lua_pushlstring(state, caret.waitSoundName.data(), caret.waitSoundName.size());
    lua_setfield(state, -2, "sound");
  }
  if (caret.waitVideo) {
    lua_pushlstring(state, caret.waitVideoName.data(), caret.waitVideoName.size());
    lua_setfield(state, -2, "video");
  }
  return 1;
}

int getScriptStack(CLuaCall& call) {
  CVelmora& engine = engineOf(call);
  lua_State* state = call.state();
  // The called contexts from the bottom, then the running one.
  const auto pushEntry = [state](const CVelmora::CCaret& caret, int position) {
    lua_createtable(state, 0, 3);
    lua_pushlstring(state, caret.file.data(), caret.file.size());
    lua_setfield(state, -2, "file");
    lua_pushnumber(state, caret.index);
    lua_setfield(state, -2, "index");
    // reservedCommands holds each pending block as a tag table, in the order of caret.pending.
    lua_createtable(state, static_cast<int>(caret.pending.size()), 0);
    int element = 0;
    for (const CScriptBlock& pending : caret.pending) {
      pushTagTable(state, pending);
      lua_rawseti(state, -2, ++element);
    }
    lua_setfield(state, -2, "reservedCommands");
    lua_rawseti(state, -2, position);
  };
  // Positions are 1-based: with two called contexts, entries 1 and 2 are those from the bottom and
  // entry 3 is the running one.
  lua_createtable(state, static_cast<int>(engine.callStack().size() + 1), 0);
  int position = 0;
  for (const CVelmora::CCaret& caret : engine.callStack()) pushEntry(caret, ++position);
  pushEntry(engine.caret(), ++position);
  return 1;
}

int setScriptStack(CLuaCall& call) {
  if (!call.isTable(1)) return call.bad();
  const int fileType = call.fieldType(1, "file");
  const int indexType = call.fieldType(1, "index");
  // Both types are checked before either field is written, so a bad table changes nothing; absent
  // fields keep their values.
  if ((fileType != LUA_TNIL && fileType != LUA_TSTRING) ||
      (indexType != LUA_TNIL && indexType != LUA_TNUMBER)) {
    return call.bad();
  }
  CVelmora::CCaret& caret = engineOf(call).caret();
  if (std::optional<std::string> file = call.fieldString(1, "file")) caret.file = std::move(*file);
  if (std::optional<double> index = call.fieldNumber(1, "index")) {
    caret.index = CLuaCall::toInt32(*index);
  }
  return call.none();
}

int getScriptBlock(CLuaCall& call) {
  if (!call.isTable(1)) return call.bad();
  CVelmora& engine = engineOf(call);
  const std::optional<double> index = call.fieldNumber(1, "index");
  // The file defaults to the running context's file.
  std::string file = call.fieldString(1, "file").value_or(engine.caret().file);
  if (!index) return call.bad();
  // loadScenario answers true on failure.
  if (engine.scenarios().loadScenario(file)) return call.bad(kBlockNotFound);
  const CScenario* scenario = engine.scenarios().find(file);
  // Written so that NaN fails too: it is no position.
  if (scenario == nullptr ||
      !(*index >= 0 && *index < static_cast<double>(scenario->tags.size()))) {
    return call.bad(kBlockNotFound);
  }
  pushTagTable(call.state(), scenario->tags[static_cast<std::size_t>(*index)]);
  return 1;
}

int setEventHandler(CLuaCall& call) {
  if (!call.isTable(1)) return call.bad();
  TLuaHookNames& hooks = call.host().hookNames();
  // onClickWait and onClickWaitIn both set clickWaitIn; when both are given, onClickWaitIn is
  // applied later and wins. An absent field leaves its name unchanged.
  const struct {
    const char* key;
    std::string TLuaHookNames::*name;
  } kHooks[] = {
      {"onEnterFrame", &TLuaHookNames::enterFrame},
      {"onClickWait", &TLuaHookNames::clickWaitIn},
      {"onClickWaitIn", &TLuaHookNames::clickWaitIn},
      {"onClickWaitOut", &TLuaHookNames::clickWaitOut},
      {"onSave", &TLuaHookNames::save},
      {"onLoad", &TLuaHookNames::load},
      {"onDebugSkipOut", &TLuaHookNames::debugSkipOut},
  };
  for (const auto& hook : kHooks) {
    if (std::optional<std::string> name = call.fieldString(1, hook.key)) {
      hooks.*hook.name = std::move(*name);
    }
  }
  return call.none();
}

}  // namespace velmora::lua_methods
