#pragma once
// The texts of the two start-up failure boxes.

#include <functional>
#include <string>

namespace velmora {

inline constexpr const char* kStartupErrorCaption = "起動エラー";
inline constexpr const char* kWindowCreationFailed =
    "ウィンドウの生成に失敗しました。\nデスクトップ解像度が低すぎることが原因の可能性があります。";

// The report shown when the boot scenario cannot be loaded: pack path and whether it
// opens, the patch archives present, the game, save and boot paths. `canOpen` probes an
// engine path. Reads the pack path and the configuration store; returns UTF-8.
std::string startupReport(const std::function<bool(const std::string&)>& canOpen);

}  // namespace velmora
