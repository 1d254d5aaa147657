#pragma once
// The methods of the Lua host object, defined over the engine (the call's context).

namespace velmora {

class CLuaCall;

namespace lua_methods {

// Scripts and the interpreter.
int include(CLuaCall& call);
int debug(CLuaCall& call);
int setHttpResponse(CLuaCall& call);
int now(CLuaCall& call);
int random(CLuaCall& call);
int convertEncoding(CLuaCall& call);
int file(CLuaCall& call);
int isFileExists(CLuaCall& call);
int setMagicPath(CLuaCall& call);
int tag(CLuaCall& call);
int enqueueTag(CLuaCall& call);
int var(CLuaCall& call);
int setTagFilter(CLuaCall& call);
int setEventFilter(CLuaCall& call);
int setLogFilter(CLuaCall& call);
int getScriptStatus(CLuaCall& call);
int setScriptStatus(CLuaCall& call);
int getScriptWaitReason(CLuaCall& call);
int getScriptStack(CLuaCall& call);
int setScriptStack(CLuaCall& call);
int getScriptBlock(CLuaCall& call);
int setEventHandler(CLuaCall& call);

// Surfaces, pictures and fonts.
int restoreFontCache(CLuaCall& call);
int bindSurface(CLuaCall& call);
int bindSurfaceAsync(CLuaCall& call);
int unbindSurface(CLuaCall& call);
int clearSurfaceLoadQueue(CLuaCall& call);
int isLoadingSurface(CLuaCall& call);
int loadPngComments(CLuaCall& call);

// Input by raw key index.
int isPush(CLuaCall& call);
int isDown(CLuaCall& call);
int isDownEdge(CLuaCall& call);
int isUpEdge(CLuaCall& call);
int isDecide(CLuaCall& call);
int getMousePoint(CLuaCall& call);
int overrideKey(CLuaCall& call);

// Touch.
int getTouchCount(CLuaCall& call);
int getTouchPoint(CLuaCall& call);
int setUseMultiTouch(CLuaCall& call);
int setUseTouchHold(CLuaCall& call);
int setFlickSensitivity(CLuaCall& call);

// The desktop.
int callShellExecute(CLuaCall& call);
int writeClipboard(CLuaCall& call);
int dumpMemoryStatus(CLuaCall& call);

}  // namespace lua_methods
}  // namespace velmora
