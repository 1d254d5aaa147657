// Host methods over surfaces, pictures, the glyph cache and the desktop.
#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/lua_bindings/lua_methods.h"
#include "engine/velmora.h"
#include "file/encoding.h"
#include "file/file.h"
#include "file/process_state.h"
#include "image/png.h"
#include "lua/lua_call.h"
#include "lua/lua_host.h"
#include "platform/platform.h"
#include "render/graphics_renderer.h"
#include "stage/screen.h"
#include "stage/surface_manager.h"
#include "text/font/font_renderer.h"

namespace velmora::lua_methods {

namespace {
constexpr const char* kPngNotFound = "loadPngCommentsで対象のファイルが見つかりません";
constexpr const char* kPngNoComments =
    "loadPngCommentsで対象のファイルからコメントを読み込めません";
constexpr const char* kVitaOnly = "dumpMemoryStatusはVitaのみをサポートします";

CVelmora& engineOf(const CLuaCall& call) { return call.context<CVelmora>(); }

// Null when the screen has no surface manager; the surface methods then do nothing and still
// succeed.
CSurfaceManager* surfaces(const CLuaCall& call) {
  return engineOf(call).screen().getSurfaceManager().get();
}

// Shift-JIS and EUC-JP text is converted to UTF-8; text in any other charset passes through
// unchanged.
std::string toUtf8(const std::string& text, int charset) {
  if (charset == kCharsetSjis) return sjisToUtf8(text);
  if (charset == kCharsetEucJp) return convertCode(text, kCodeEucJp, kCodeUtf8);
  return text;
}
}  // namespace

int restoreFontCache(CLuaCall& call) {
  const std::optional<std::string> folder = call.string(1);
  if (!folder) return call.bad();
  CVelmora& engine = engineOf(call);
  const CScreen& screen = engine.screen();
  // Without a renderer the call succeeds and does nothing.
  if (screen.getRenderer() == nullptr) return call.none();
  CFontRenderer::loadFontCache(engine.fileFactory(), screen.getRenderer(), screen.getImageLoaders(),
                               *folder);
  return call.none();
}

int bindSurface(CLuaCall& call) {
  const std::optional<std::string> file = call.string(1);
  if (!file) return call.bad();
  // The second argument asks for an asynchronous load; bindSurfaceAsync passes true. The returned
  // surface is not used here.
  if (CSurfaceManager* manager = surfaces(call)) manager->get(*file, false);
  return call.none();
}

int bindSurfaceAsync(CLuaCall& call) {
  const std::optional<std::string> file = call.string(1);
  if (!file) return call.bad();
  if (CSurfaceManager* manager = surfaces(call)) manager->get(*file, true);
  return call.none();
}

int unbindSurface(CLuaCall& call) {
  const std::optional<std::string> file = call.string(1);
  if (!file) return call.bad();
  if (CSurfaceManager* manager = surfaces(call)) manager->uncache(*file);
  return call.none();
}

int clearSurfaceLoadQueue(CLuaCall& call) {
  if (CSurfaceManager* manager = surfaces(call)) manager->clearLoadQueue();
  return call.none();
}

int isLoadingSurface(CLuaCall& call) {
  CSurfaceManager* manager = surfaces(call);
  if (manager == nullptr) return call.push(false);
  // With a file name it asks whether that file is queued, and without one whether any load is
  // running; no manager answers false.
  if (const std::optional<std::string> file = call.string(1)) {
    return call.push(manager->isQueued(*file));
  }
  return call.push(manager->isLoading());
}

int loadPngComments(CLuaCall& call) {
  const std::optional<std::string> path = call.string(1);
  if (!path) return call.bad();
  std::shared_ptr<CFile> file = engineOf(call).files().create();
  if (file->open(*path)) return call.bad(kPngNotFound);
  CPng png;
  CPng::Comments comments;
  // readComments answers true on failure.
  if (png.readComments(*file, comments)) return call.bad(kPngNoComments);
  lua_State* state = call.state();
  // Builds a table from keyword to text; if a keyword repeats, the last rawset wins.
  lua_createtable(state, 0, static_cast<int>(comments.size()));
  for (const auto& [keyword, text] : comments) {
    lua_pushlstring(state, keyword.data(), keyword.size());
    lua_pushlstring(state, text.data(), text.size());
    lua_rawset(state, -3);
  }
  return 1;
}

int callShellExecute(CLuaCall& call) {
  // The argument is a table whose file field names the target, converted from the engine charset
  // to UTF-8 before it is opened.
  const std::optional<std::string> file = call.fieldString(1, "file");
  if (!file) return call.bad();
  // The desktop's handler opens the file or address; headless runs never start programs.
  if (platform::hasCurrent() && platform::current().isHeadless()) return call.none();
  platform::openUrl(toUtf8(*file, engineOf(call).charset()));
  return call.none();
}

int writeClipboard(CLuaCall& call) {
  const std::optional<std::string> text = call.string(1);
  if (!text) return call.bad();
  // With no platform the text is dropped without an error.
  if (platform::hasCurrent()) {
    platform::current().setClipboardText(toUtf8(*text, engineOf(call).charset()));
  }
  return call.none();
}

int dumpMemoryStatus(CLuaCall& call) {
  // Always logs the host's message for kVitaOnly at level 2 and succeeds.
  call.host().log(2, call.host().message(kVitaOnly));
  return call.none();
}

}  // namespace velmora::lua_methods
