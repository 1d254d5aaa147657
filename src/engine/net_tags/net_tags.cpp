// httpget, httppost and the network state; unison; the debug tags.
#include <cstdlib>

#include "config/dynamic_variables.h"
#include "engine/net_tags/save_sync.h"
#include "engine/net_tags/velmora_net.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "platform/platform.h"
#include "script/engine_text.h"

namespace velmora {

namespace {
constexpr const char* kReloadCaption = "デバッグ";
constexpr const char* kReloadText =
    "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
    "スクリプトを編集した場合は、\n実行位置がずれることによって、\n異常な動作になることがあります"
    "。";
// Ports a debug server may take: above the system's, below the ephemeral range.
constexpr int kFirstServerPort = 1024;
constexpr int kLastServerPort = 49151;

void registerHttpTags(CVelmora& engine, CVelmoraNet& net) {
  // httpget and httppost share this handler. It enters the network state, clears s.http.cancel and
  // starts the request described by the tag.
  const auto request = [&engine, &net](const CScriptBlock& tag, bool) {
    engine.setState(CVelmora::kNetwork);
    engine.variables().setInt("s.http.cancel", 0);
    net.http().start(tag);
  };
  engine.registerTag("httpget", request);
  engine.registerTag("httppost", request);
  // Runs once per frame in the network state and ends the frame each time. A nonzero s.http.cancel
  // drops the request, and a finished poll returns to the previous state.
  engine.setStateHandler(CVelmora::kNetwork, [&engine, &net](bool& frameDone) {
    frameDone = true;
    if (engine.variables().getInt("s.http.cancel") != 0) {
      net.http().cancel();
      engine.restoreState();
      return;
    }
    if (net.http().poll()) engine.restoreState();
  });
  // A restarted game has no request running.
  engine.hooks().addResetStep([&net](bool) { net.http().cancel(); });
  // Whatever leaves the network state (a window button's handler) drops the request.
  engine.hooks().addStateHook([&net](int32_t left, int32_t entered) {
    if (left == CVelmora::kNetwork && entered != CVelmora::kNetwork) net.http().cancel();
  });
  // Synchronizes a save file with a server. Success is silent, while an error is logged at level 1
  // and stored in s.result.
  engine.registerTag("unison", [&engine](const CScriptBlock& tag, bool) {
    TSaveSyncRequest request;
    request.file = tagParam(tag, "file");
    request.server = tagParam(tag, "server");
    request.appName = tagParam(tag, "appname");
    request.id = tagParam(tag, "id");
    request.pass = tagParam(tag, "pass");
    const std::string error = syncSaveFile(
        request, CDynamicVariables::instance().getString("SaveDataPath"), engine.charset());
    if (error.empty()) return;
    engine.logTagError(1, tag, "%s", error.c_str());
    engine.variables().setString("s.result", error);
  });
}

void registerDebugTags(CVelmora& engine, CVelmoraNet& net) {
  engine.registerTag("debug", [&engine, &net](const CScriptBlock& tag, bool) {
    CEngineLog& log = engine.engineLog();
    // The current mode and level stay unless the tag gives them. atoi turns non-numeric text into
    // 0.
    int mode = log.debugMode();
    int level = log.debugLevel();
    if (const auto found = tag.params.find("mode"); found != tag.params.end()) {
      mode = std::atoi(found->second.c_str());
    }
    if (const auto found = tag.params.find("level"); found != tag.params.end()) {
      level = std::atoi(found->second.c_str());
    }
    log.setDebug(mode, level);
    // Mode 2 also opens the net channel.
    if (mode == 2) net.openChannel();
    if (const auto found = tag.params.find("server"); found != tag.params.end()) {
      const int port = std::atoi(found->second.c_str());
      // A port outside 1024 to 49151 is ignored without a message, so server=80 starts nothing.
      if (port >= kFirstServerPort && port <= kLastServerPort) {
        net.startServer(static_cast<uint16_t>(port), tagParam(tag, "server_root"));
      }
    }
  });
  engine.registerTag("debugprint", [&engine](const CScriptBlock& tag, bool) {
    const auto level = tag.params.find("level");
    // Logs at the tag's level, or 0 by default, as "file(line): data".
    engine.log(level == tag.params.end() ? 0 : std::atoi(level->second.c_str()), "%s(%d): %s",
               engine.caret().file.c_str(), tag.line, tagParam(tag, "data").c_str());
  });
  engine.registerTag("debugreload", [&engine](const CScriptBlock& tag, bool) {
    // The reload frees the scenario this tag lives in: nothing of it is read afterwards.
    const bool quiet = tagParam(tag, "dialog") == "0";
    engine.reloadScenarios();
    // Without a current platform no message box is shown.
    if (quiet || !platform::hasCurrent()) return;
    platform::current().messageBox(kReloadText, kReloadCaption, platform::MessageIcon::Information);
  });
}
}  // namespace

std::unique_ptr<CVelmoraNet> registerNetTags(CVelmora& engine) {
  auto net = std::make_unique<CVelmoraNet>(engine);
  CVelmoraNet& n = *net;
  registerHttpTags(engine, n);
  registerDebugTags(engine, n);
  // Before the interpretation loop, also while the window is inactive.
  engine.addUpdateStep([&n](uint32_t) {
    n.update();
    return false;
  });
  // The lambdas registered above hold references to *net, so the returned object must outlive
  // every engine use of them.
  return net;
}

}  // namespace velmora
