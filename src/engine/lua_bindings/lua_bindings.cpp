/*
 * Connects the engine to its Lua host. registerLuaBindings adds each method in kMethods with the
 * engine as the call context, then wires the hooks, then registers the calllua, callnative and lua
 * tags. The hooks route the host's log into the engine log, run Lua blocks for the scenario
 * loader, let Lua filter tags, events and engine log lines, and call the named frame and
 * click-wait hooks. Those names live in the host's hookNames: scripts set them through
 * setEventHandler, callLuaHook clears one after a failed call, and a reset clears them all.
 */
#include "engine/lua_bindings/lua_bindings.h"

#include <optional>

#include "engine/lua_bindings/lua_methods.h"
#include "engine/net_tags/debug_skip.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "lua/native_plugins.h"

namespace velmora {

namespace {
// Logged at level 1 when the plugin loader refuses the module name; kModuleNotFound is logged at
// level 2.
constexpr const char* kModuleRefused =
    "callnativeのmoduleにはゲームフォルダにあるファイルの名前だけを指定できます";
constexpr const char* kModuleNotFound = "callnativeで対象のモジュールが見つかりません";

// The host object's methods in the order scripts see them, with their wrong-argument
// messages (null: the method takes no argument).
struct MethodDefinition {
  const char* name;
  CLua::Method method;
  const char* badArgument;
};
// The table order is the registration order; a null badArgument is handed to addMethod as it is.
constexpr MethodDefinition kMethods[] = {
    {"include", lua_methods::include, "includeの引数が不正です"},
    {"debug", lua_methods::debug, "debugの引数が不正です"},
    {"debugSkip", lua_methods::debugSkip, "debugSkipの引数が不正です"},
    {"setHttpResponse", lua_methods::setHttpResponse, "setHttpResponseの引数が不正です"},
    {"now", lua_methods::now, nullptr},
    {"random", lua_methods::random, nullptr},
    {"convertEncoding", lua_methods::convertEncoding, "convertEncodingの引数が不正です"},
    {"file", lua_methods::file, "fileの引数が不正です"},
    {"isFileExists", lua_methods::isFileExists, "isFileExistsの引数が不正です"},
    {"setMagicPath", lua_methods::setMagicPath, "setMagicPathの引数が不正です"},
    {"tag", lua_methods::tag, "tagの引数が不正です"},
    {"enqueueTag", lua_methods::enqueueTag, "tagの引数が不正です"},
    {"var", lua_methods::var, "varの引数が不正です"},
    {"setTagFilter", lua_methods::setTagFilter, "setTagFilterの引数が不正です"},
    {"setEventFilter", lua_methods::setEventFilter, "setEventFilterの引数が不正です"},
    {"setLogFilter", lua_methods::setLogFilter, "setLogFilterの引数が不正です"},
    {"getScriptStatus", lua_methods::getScriptStatus, nullptr},
    {"setScriptStatus", lua_methods::setScriptStatus, "setScriptStatusの引数が不正です"},
    {"getScriptWaitReason", lua_methods::getScriptWaitReason, nullptr},
    {"getScriptStack", lua_methods::getScriptStack, nullptr},
    {"setScriptStack", lua_methods::setScriptStack, "setScriptStackの引数が不正です"},
    {"getScriptBlock", lua_methods::getScriptBlock, "getScriptBlockの引数が不正です"},
    {"restoreFontCache", lua_methods::restoreFontCache, "loadFontCacheの引数が不正です"},
    {"setEventHandler", lua_methods::setEventHandler, "setEventHandlerの引数が不正です"},
    {"bindSurface", lua_methods::bindSurface, "bindSurfaceの引数が不正です"},
    {"bindSurfaceAsync", lua_methods::bindSurfaceAsync, "bindSurfaceAsyncの引数が不正です"},
    {"unbindSurface", lua_methods::unbindSurface, "unbindSurfaceの引数が不正です"},
    {"clearSurfaceLoadQueue", lua_methods::clearSurfaceLoadQueue, nullptr},
    {"isLoadingSurface", lua_methods::isLoadingSurface, nullptr},
    {"loadPngComments", lua_methods::loadPngComments, "loadPngCommentsの引数が不正です"},
    {"isPush", lua_methods::isPush, "isPushの引数が不正です"},
    {"isDown", lua_methods::isDown, "isDownの引数が不正です"},
    {"isDownEdge", lua_methods::isDownEdge, "isDownEdgeの引数が不正です"},
    {"isUpEdge", lua_methods::isUpEdge, "isUpEdgeの引数が不正です"},
    {"isDecide", lua_methods::isDecide, "isDecideの引数が不正です"},
    {"getMousePoint", lua_methods::getMousePoint, nullptr},
    {"overrideKey", lua_methods::overrideKey, "overrideKeyの引数が不正です"},
    {"getTouchCount", lua_methods::getTouchCount, nullptr},
    {"getTouchPoint", lua_methods::getTouchPoint, nullptr},
    {"setUseMultiTouch", lua_methods::setUseMultiTouch, "setUseMultiTouchの引数が不正です"},
    {"setUseTouchHold", lua_methods::setUseTouchHold, "setUseTouchHoldの引数が不正です"},
    {"setFlickSensitivity", lua_methods::setFlickSensitivity, "setFlickSensitivityの引数が不正です"},
    {"callShellExecute", lua_methods::callShellExecute, "callShellExecuteの引数が不正です"},
    {"writeClipboard", lua_methods::writeClipboard, "writeClipboardの引数が不正です"},
    {"dumpMemoryStatus", lua_methods::dumpMemoryStatus, nullptr},
};

void registerLuaTags(CVelmora& engine) {
  engine.registerTag("calllua", [&engine](const CScriptBlock& tag, bool) {
    CLua& lua = engine.lua();
    // callFunction answers true on failure, leaving the error text in lua.text().
    if (lua.callFunction(tagParam(tag, "function"), tag.params)) {
      engine.logTagError(1, tag, "%s", lua.text().c_str());
    }
  });
  engine.registerTag("callnative", [&engine](const CScriptBlock& tag, bool) {
    std::string result;
    std::string error;
    // A refused name is logged at level 1, a missing module at level 2 as a message, and a load
    // failure at level 2 with the loader's error text; a completed call logs nothing.
    switch (nativePlugins().call(tagParam(tag, "module"), tagParam(tag, "method"),
                                 tagParam(tag, "param"), engine.charset(), result, error)) {
      case CNativePlugins::Status::Refused:
        engine.logTagMessage(1, tag, kModuleRefused);
        break;
      case CNativePlugins::Status::NotFound:
        engine.logTagMessage(2, tag, kModuleNotFound);
        break;
      case CNativePlugins::Status::LoadFailed:
        engine.logTagError(2, tag, "%s", error.c_str());
        break;
      case CNativePlugins::Status::Called:
        break;
    }
    // The result variable is written after every outcome, not only Called; without a result name
    // nothing is stored.
    const std::string name = tagParam(tag, "result");
    if (!name.empty()) engine.variables().setString(name, result);
  });
  // Its script ran when the file was loaded.
  engine.registerTag("lua", [](const CScriptBlock&, bool) {});
}

void connectHooks(CVelmora& engine) {
  CLua& lua = engine.lua();
  // The second function answers whether the engine log takes a given level.
  lua.setLogSink(
      [&engine](int level, const std::string& line) { engine.log(level, "%s", line.c_str()); },
      [&engine](int level) { return engine.logEnabled(level); });
  // An empty error string from runChunk means success, reported as no value.
  engine.scenarios().setLuaRunner([&lua](const std::string& code) -> std::optional<std::string> {
    std::string error = lua.runChunk(code);
    if (error.empty()) return std::nullopt;
    return error;
  });
  // A filter error is reported through error, but consumed is still returned as filterTag left it.
  engine.hooks().setTagFilter([&lua](const CScriptBlock& tag, std::string& error) {
    bool consumed = false;
    if (lua.filterTag(tag, consumed)) error = lua.text();
    return consumed;
  });
  engine.hooks().setEventFilter([&lua](const CScriptBlock& record, std::string& error) {
    int answer = 0;
    // answer starts at 0, so a failing filter that never set it answers 0.
    if (lua.filterEvent(record.name, record.params, answer)) error = lua.text();
    return answer;
  });
  engine.engineLog().setFilter([&lua](const std::string& line, std::string& error) {
    bool consumed = false;
    if (lua.filterLog(line, consumed)) error = lua.text();
    return consumed;
  });
  // Runs the frame hook on every update step; the step returns false whatever the hook does.
  engine.hooks().addUpdateStep([&engine, &lua](uint32_t) {
    callLuaHook(engine, lua.hookNames().enterFrame, "onEnterFrame");
    return false;
  });
  engine.hooks().addStateHook([&engine, &lua](int32_t left, int32_t entered) {
    // restoreState runs the state hooks too, but only a state change records the state
    // it left as the previous one; returning to a click wait is not entering it.
    if (engine.caret().prevState != left) return;
    // Entering a click wait from any state calls the in hook; only a move from click wait to
    // running calls the out hook.
    if (entered == CVelmora::kClickWait) {
      callLuaHook(engine, lua.hookNames().clickWaitIn, "onClickWaitIn");
    } else if (entered == CVelmora::kRunning && left == CVelmora::kClickWait) {
      callLuaHook(engine, lua.hookNames().clickWaitOut, "onClickWaitOut");
    }
  });
  // The hook names are game settings; the Lua state, its globals and filters stay.
  engine.hooks().addResetStep([&lua](bool) { lua.hookNames().clear(); });
}
}  // namespace

bool callLuaHook(CVelmora& engine, std::string& name, const char* label,
                 const CLua::Params& params) {
  // An empty name means no hook is set, which counts as no failure.
  if (name.empty()) return false;
  // Copied because name refers to a stored hook name that the Lua function can reassign while it
  // runs, for example through setEventHandler.
  const std::string called = name;
  CLua& lua = engine.lua();
  // A successful call answers false and leaves the name set.
  if (!lua.callFunction(called, params)) return false;
  engine.log(1, "[Lua] %s %s: %s", label, called.c_str(), lua.text().c_str());
  // The function may have named another hook before it failed; that one stays.
  if (name == called) name.clear();
  return true;
}

void registerLuaBindings(CVelmora& engine) {
  CLua& lua = engine.lua();
  for (const MethodDefinition& definition : kMethods) {
    lua.addMethod(definition.name, definition.method, definition.badArgument, &engine);
  }
  connectHooks(engine);
  registerLuaTags(engine);
}

}  // namespace velmora
