/*
 * Builds the boot-failure report as one UTF-8 string. It holds the pack path with an OK/NG mark
 * from `canOpen`, then the numbered patch archives that open, then the game, save and boot paths
 * from the configuration store. Every path passes through `shown`, which converts from Shift_JIS
 * unless the program charset is UTF-8.
 */
#include "app/startup_report.h"

#include <cstdio>

#include "config/dynamic_variables.h"
#include "file/encoding.h"
#include "file/process_state.h"

namespace velmora {

std::string startupReport(const std::function<bool(const std::string&)>& canOpen) {
  const CDynamicVariables& store = CDynamicVariables::instance();
  // Paths are held in the game's charset; the report is shown as UTF-8.
  const bool sjis = programCharset() != kCharsetUtf8;
  auto shown = [sjis](const std::string& text) { return sjis ? sjisToUtf8(text) : text; };

  const std::string& pack = packPath();
  std::string report = "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: ";
  report += shown(pack);
  report += canOpen(pack) ? " <OK>" : " <NG>";
  report += "\nパッチファイル状況: ";
  // Probes all 1000 suffixes from .000 to .999 and a gap does not stop the scan, so pack.000 and
  // pack.005 alone list as "0 5 ".
  for (int i = 0; i <= 999; ++i) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%03d", i);
    if (canOpen(pack + suffix)) report += std::to_string(i) + " ";
  }
  report += "\nホームディレクトリ: " + shown(store.getString("GameDataPath"));
  report += "\nセーブディレクトリ: " + shown(store.getString("SaveDataPath"));
  report += "\n起動スクリプトパス: " + shown(store.getString("ini.Boot")) + "\n";
  return report;
}

}  // namespace velmora
