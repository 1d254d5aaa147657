/*
 * Tests how the game folder and the pack file are chosen. A positional "0" naming an existing
 * folder comes first; next comes the current folder if it holds system.ini or data.pfs; otherwise
 * the program file's folder is used. For the pack, a .pfs named after the program beats root.pfs,
 * which beats the program file itself.
 */
#include "app/game_folder.h"

#include <gtest/gtest.h>

#include "file/process_state.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using test::TempFolder;

TEST(GameFolderTest, PositionalFolderComesFirst) {
  TempFolder game, current, program;
  current.write("system.ini");
  const std::string programFile = program.write("velmora");
  // The trailing slash is dropped from the chosen folder.
  EXPECT_EQ(chooseGameFolder({{"0", game.str() + "/"}}, current.str(), programFile), game.str());
  // A first positional word that is not a folder falls through to the next rule.
  EXPECT_EQ(chooseGameFolder({{"0", game.str() + "/missing"}}, current.str(), programFile),
            current.str());
  // Only key "0" counts, so this falls to the current folder, which holds system.ini.
  EXPECT_EQ(chooseGameFolder({{"1", game.str()}}, current.str(), programFile), current.str());
}

TEST(GameFolderTest, CurrentFolderNeedsSystemIniOrPack) {
  TempFolder current, program;
  const std::string programFile = program.write("velmora");
  // An empty current folder falls through to the program's folder.
  EXPECT_EQ(chooseGameFolder({}, current.str(), programFile), program.str());
  current.write("data.pfs");
  EXPECT_EQ(chooseGameFolder({}, current.str(), programFile), current.str());
}

TEST(GameFolderTest, PackNamedLikeTheProgramWinsOverRoot) {
  TempFolder game, program;
  const std::string programFile = program.write("velmora");
  EXPECT_EQ(choosePackPath(game.str(), programFile, kCharsetUtf8), programFile);
  game.write("root.pfs");
  EXPECT_EQ(choosePackPath(game.str(), programFile, kCharsetUtf8), game.str() + "/root.pfs");
  game.write("velmora.pfs");
  EXPECT_EQ(choosePackPath(game.str(), programFile, kCharsetUtf8), game.str() + "/velmora.pfs");
}

}  // namespace
}  // namespace velmora
