// Tags that act on the application: title, browser, reset, exec and the no-op tags.
#include "engine/engine_tags.h"
#include "engine/engine_window.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "file/encoding.h"
#include "file/process_state.h"
#include "platform/platform.h"

namespace velmora {

namespace {
std::string toUtf8(const std::string& text, int charset) {
  switch (charset) {
    case kCharsetSjis:
      return sjisToUtf8(text);
    case kCharsetEucJp:
      return convertCode(text, kCodeEucJp, kCodeUtf8);
    default:
      return text;
  }
}

// exec's pause: the interpreter waits for the rest of this frame.
void pauseForFrame(CVelmora& engine) {
  CVelmora::CCaret& caret = engine.caret();
  if (caret.state != CVelmora::kRestoring) {
    caret.prevState = caret.state;
    caret.state = CVelmora::kConditionWait;
  }
  caret.waitUntil = engine.frameTime();
}
}  // namespace

void registerSystemTags(CVelmora& engine) {
  engine.registerTag("caption", [&engine](const CScriptBlock& tag, bool) {
    if (engine.window())
      engine.window()->setCaption(toUtf8(tagParam(tag, "data"), engine.charset()));
  });
  // Failing to open a URL is silent. Headless runs are for tests and automation and
  // never start a browser.
  engine.registerTag("openbrowser", [&engine](const CScriptBlock& tag, bool) {
    if (platform::hasCurrent() && platform::current().isHeadless()) return;
    const std::string url = toUtf8(tagParam(tag, "url"), engine.charset());
    if (!url.empty()) platform::openUrl(url);
  });
  engine.registerTag("reset", [&engine](const CScriptBlock&, bool) {
    // Global values are written before init and clearGame drop the finishing game.
    engine.writeSaveData(false, true, "");
    engine.init(true);
    engine.variables().clearGame();
  });
  engine.registerTag("exec", [&engine](const CScriptBlock& tag, bool) {
    const std::string command = tagParam(tag, "command");
    const bool hasMode = tag.params.count("mode") != 0;
    const bool modeOn = tagParam(tag, "mode") != "0";
    if (command == "automode") {
      engine.setAutoMode(hasMode ? modeOn : true, true);
      return;
    }
    if (command == "skip") {
      engine.setCommandSkip(hasMode ? modeOn : !engine.commandSkip(), true);
      return;
    }
    if (command == "rclick") {
      engine.requestMode(CVelmora::Request::RightClick);
    } else if (command == "hide") {
      engine.requestMode(CVelmora::Request::Hide);
    } else if (command == "backlog") {
      engine.requestMode(CVelmora::Request::Backlog);
    } else if (command == "fullscreen") {
      if (engine.window()) engine.window()->requestFullScreenToggle();
    } else if (command == "minimize") {
      if (engine.window()) engine.window()->toggleMinimized();
    }
    pauseForFrame(engine);
  });
  for (const char* name : {"statusbar", "vibrate", "purchase", "trophy"}) {
    engine.registerTag(name, [](const CScriptBlock&, bool) {});
  }
}

}  // namespace velmora
