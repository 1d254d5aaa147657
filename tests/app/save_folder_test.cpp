/*
 * Tests resolveSaveFolder against the variable store. An empty ini.SavePath gives the game folder;
 * a relative one is joined to GameDataPath with a backslash and created; ini.NoSave gives the name
 * without creating anything; a shell folder number puts the path under XDG_DATA_HOME. The fixture
 * points XDG_DATA_HOME at a temporary folder and restores it afterwards. The last test checks that
 * host folders whose names Shift_JIS cannot hold are still reached through the engine's name for
 * them.
 */
#include "app/save_folder.h"

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "config/dynamic_variables.h"
#include "file/file_functions.h"
#include "file/host_path.h"
#include "file/process_state.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

class SaveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramCharset(kCharsetUtf8);
    // An unset variable is recorded as empty, and TearDown then unsets it again.
    saved_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", data_.str().c_str(), 1);
    CDynamicVariables& store = CDynamicVariables::instance();
    store.setString("GameDataPath", game_.str());
    store.setString("ini.SavePath", "");
    // -1 selects no shell folder, so the game folder is the base.
    store.setInt("ini.SavePathCSIDL", -1);
    store.setBool("ini.NoSave", false);
  }
  void TearDown() override {
    CDynamicVariables::destroyInstance();
    setProgramCharset(kCharsetUtf8);
    // Clears the save folder so later tests start without one.
    setSaveFolder("");
    if (saved_.empty()) {
      unsetenv("XDG_DATA_HOME");
    } else {
      setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    }
  }
  CDynamicVariables& store() { return CDynamicVariables::instance(); }

  TempFolder game_;
  TempFolder data_;
  std::string saved_;
};

TEST_F(SaveFolderTest, EmptySavePathIsTheGameFolder) {
  EXPECT_EQ(resolveSaveFolder(), game_.str());
  // Nothing is created in the game folder.
  EXPECT_TRUE(fs::is_empty(game_.path()));
}

TEST_F(SaveFolderTest, RelativeToTheGameFolderAndCreated) {
  store().setString("ini.SavePath", "save\\slot");
  // The separator is a backslash on any host, yet the folders are created on disk.
  EXPECT_EQ(resolveSaveFolder(), game_.str() + "\\save\\slot");
  EXPECT_TRUE(fs::is_directory(game_.path() / "save" / "slot"));
  EXPECT_TRUE(fs::is_empty(game_.path() / "save" / "slot"));  // the probe file is gone
}

TEST_F(SaveFolderTest, DotDotAndSlashesStayAsWritten) {
  TempFolder root;
  const std::string game = root.str() + "/game";
  store().setString("GameDataPath", game);
  store().setString("ini.SavePath", "../saves/a");
  // The ".." stays in the returned name but resolves on disk to root/saves/a.
  EXPECT_EQ(resolveSaveFolder(), game + "\\../saves/a");
  EXPECT_TRUE(fs::is_directory(root.path() / "saves" / "a"));
}

TEST_F(SaveFolderTest, NoSaveCreatesNothing) {
  store().setString("ini.SavePath", "save");
  store().setBool("ini.NoSave", true);
  EXPECT_EQ(resolveSaveFolder(), game_.str() + "\\save");
  // The name is still returned even though nothing is created.
  EXPECT_FALSE(fs::exists(game_.path() / "save"));
}

TEST_F(SaveFolderTest, ShellFolderNumberUsesXdgDataHome) {
  store().setString("ini.SavePath", "Studio\\Game");
  // Each of the three numbers resolves under XDG_DATA_HOME here.
  for (int csidl : {0x1A, 0x1C, 0x23}) {
    store().setInt("ini.SavePathCSIDL", csidl);
    EXPECT_EQ(resolveSaveFolder(), data_.str() + "\\Studio\\Game");
  }
  EXPECT_TRUE(fs::is_directory(data_.path() / "Studio" / "Game"));
}

TEST_F(SaveFolderTest, HostFoldersOutsideShiftJisAreNotMangled) {
  // A Shift_JIS game names the folders "xdg_?" and "g?m?", yet its saves must land in the
  // folders themselves, not in new siblings of those names.
  setProgramCharset(kCharsetSjis);
  const fs::path xdg = data_.path() / "xdg_é";
  const fs::path game = game_.path() / "gämé";
  fs::create_directories(xdg);
  fs::create_directories(game);
  setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  // GameDataPath holds the engine's Shift_JIS-side name for the host folder, not the host's own
  // name.
  store().setString("GameDataPath", engineNameOfHostPath(game.string(), kCharsetSjis));
  store().setString("ini.SavePath", "Studio");
  for (int csidl : {0x1A, -1}) {
    store().setInt("ini.SavePathCSIDL", csidl);
    const std::string folder = resolveSaveFolder();
    EXPECT_EQ(folder.find("é"), std::string::npos);  // named in the game's charset
    // Writing through the returned name must reach the real host folder; createFileForWrite
    // returns false on success.
    ASSERT_FALSE(createFileForWrite(folder + "\\slot.dat", nullptr, kCharsetSjis));
  }
  EXPECT_TRUE(fs::is_regular_file(xdg / "Studio" / "slot.dat"));
  EXPECT_TRUE(fs::is_regular_file(game / "Studio" / "slot.dat"));
  // Each temporary root holds exactly one entry, the accented folder, so no sibling was made under
  // a mangled name.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_.path()), {}), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(game_.path()), {}), 1);
}

}  // namespace
}  // namespace velmora
