/*
 * Checks the text startupReport builds when the boot script cannot be loaded. The report has a
 * heading, then the pack path marked <OK> or <NG>, the numbered patch files that exist, the home
 * and save folders, and the boot script path. Each test passes a callback that decides which files
 * exist. SetUp fills the process charset, the pack path and the variable store before every test,
 * and TearDown destroys the store.
 */
#include "app/startup_report.h"

#include <set>

#include <gtest/gtest.h>

#include "config/dynamic_variables.h"
#include "file/process_state.h"

namespace velmora {
namespace {

class StartupReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramCharset(kCharsetUtf8);
    setPackPath("/games/demo/velmora.pfs");
    CDynamicVariables& store = CDynamicVariables::instance();
    store.setString("GameDataPath", "/games/demo");
    store.setString("SaveDataPath", "/games/demo\\save");
    store.setString("ini.Boot", "main.iet");
  }
  // Dropping the singleton makes the next SetUp start from an empty store, so no value leaks
  // between tests.
  void TearDown() override { CDynamicVariables::destroyInstance(); }
};

TEST_F(StartupReportTest, ListsPackPatchesAndPaths) {
  // The patch suffixes .000, .012 and .999 are listed as 0 12 999. Each number is followed by a
  // space, so that report line ends in a space before its newline.
  const std::set<std::string> present = {"/games/demo/velmora.pfs", "/games/demo/velmora.pfs.000",
                                         "/games/demo/velmora.pfs.012",
                                         "/games/demo/velmora.pfs.999"};
  const std::string report =
      startupReport([&](const std::string& path) { return present.count(path) != 0; });
  EXPECT_EQ(report,
            "起動スクリプトの読み込みに失敗しました。\n\n"
            "パックファイルパス: /games/demo/velmora.pfs <OK>\n"
            "パッチファイル状況: 0 12 999 \n"
            "ホームディレクトリ: /games/demo\n"
            "セーブディレクトリ: /games/demo\\save\n"
            "起動スクリプトパス: main.iet\n");
}

TEST_F(StartupReportTest, MissingPackIsNg) {
  // When no file exists, the pack is marked <NG> and the patch list is empty.
  const std::string report = startupReport([](const std::string&) { return false; });
  EXPECT_NE(report.find("パックファイルパス: /games/demo/velmora.pfs <NG>\nパッチファイル状況: \n"),
            std::string::npos);
}

TEST_F(StartupReportTest, ShiftJisPathsAreShownAsUtf8) {
  setProgramCharset(kCharsetSjis);
  CDynamicVariables::instance().setString("ini.Boot", "\x8B\x4E\x93\xAE.iet");  // 起動.iet
  const std::string report = startupReport([](const std::string&) { return false; });
  EXPECT_NE(report.find("起動スクリプトパス: 起動.iet\n"), std::string::npos) << report;
  // SetUp sets the charset again, but this restores UTF-8 right away for any later test that does
  // not set it itself.
  setProgramCharset(kCharsetUtf8);
}

}  // namespace
}  // namespace velmora
