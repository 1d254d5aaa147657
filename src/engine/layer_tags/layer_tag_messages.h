#pragma once
// Messages the layer tags report through the scenario-error report.

namespace velmora {

inline constexpr const char* kLayerNotFoundMessage = "指定されたレイヤーが見つかりません。";
inline constexpr const char* kFileNotLoadedMessage =
    "指定されたファイルは見つからないか、非対応形式です。";
inline constexpr const char* kNoSurfaceMessage = "このレイヤーにはサーフェイスがありません。";
inline constexpr const char* kPixelsLockedMessage = "このレイヤーはピクセル操作できません。";
inline constexpr const char* kAnimationNoSurfaceMessage =
    "このアニメーションレイヤーにはサーフェイスが含まれていないフレームがあります。";
inline constexpr const char* kAnimationPixelsLockedMessage =
    "このアニメーションレイヤーにはピクセル操作できないフレームがあります。";
inline constexpr const char* kEconomizedImageMessage =
    "この画像は別のレイヤーに economize=\"1\" で読み込まれているため、使用できません。";
// Parameters the tag cannot use (an unknown mode, a file name leaving the save folder).
inline constexpr const char* kInvalidParameterMessage = "不正なパラメータです。";
// An image export (lysave, savess) whose file could not be written: a full disk or a
// folder without write access must not pass silently.
inline constexpr const char* kWriteFailedMessage = "ファイルに書き込めませんでした。";

}  // namespace velmora
