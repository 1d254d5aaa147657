// Which file a path opens: loose files, the root pack, archives named by a prefix,
// magic names and the missing-path cache.

#include "file/process_state.h"
#include "pack/pack_registry.h"
#include "pack/pack_test_support.h"
#include "pack/velmora_pack_file.h"

namespace velmora {
namespace {

// A failed open gives "<missing>"; otherwise the whole entry is read in one call of its full size.
std::string openAndRead(const std::string& path) {
  CVelmoraPackFile file;
  if (file.open(path)) return "<missing>";
  std::string bytes(static_cast<std::size_t>(file.getSize()), '\0');
  file.read(bytes.data(), file.getSize());
  return bytes;
}

// A loose file under the host path beats the packed one for either separator; the name is reported
// with backslashes and no pack name.
TEST_F(PackTest, LooseFilesWinOverPackedOnes) {
  writeArchive("root.pfs", 8, {{"bgm\\title.ogg", "packed"}, {"only.txt", "packed only"}});
  writeLoose("bgm/title.ogg", "loose");
  EXPECT_EQ(openAndRead("bgm\\title.ogg"), "loose");
  EXPECT_EQ(openAndRead("bgm/title.ogg"), "loose");
  EXPECT_EQ(openAndRead("only.txt"), "packed only");
  CVelmoraPackFile file;
  ASSERT_FALSE(file.open("bgm/title.ogg"));
  EXPECT_EQ(file.getName(), "bgm\\title.ogg");
  EXPECT_EQ(file.getPackName(), "");
}

// Entry names match exactly, case included.
TEST_F(PackTest, RootPackMatchesEntriesExactly) {
  writeArchive("root.pfs", 6, {{"bgm\\title.ogg", "title"}});
  EXPECT_EQ(openAndRead("bgm\\title.ogg"), "title");
  EXPECT_EQ(openAndRead("bgm/title.ogg"), "title");
  EXPECT_EQ(openAndRead("BGM\\title.ogg"), "<missing>");
  EXPECT_EQ(openAndRead("bgm\\Title.ogg"), "<missing>");
}

// The first path part names a prefix archive such as bgm.pfs. voice\ch1\a.ogg exists in both
// voice.pfs and voice/ch1.pfs and comes from the shorter one; b.ogg is only in the longer one.
TEST_F(PackTest, PrefixArchivesShorterFirst) {
  writeArchive("bgm.pfs", 7, {{"title.ogg", "from bgm.pfs"}});
  writeArchive("voice.pfs", 2, {{"ch1\\a.ogg", "from voice.pfs"}});
  // Creating this file also creates the voice folder that voice/ch1.pfs is written into.
  writeLoose("voice/placeholder", "");
  writeArchive("voice/ch1.pfs", 5, {{"a.ogg", "from voice\\ch1.pfs"}, {"b.ogg", "b"}});
  EXPECT_EQ(openAndRead("bgm\\title.ogg"), "from bgm.pfs");
  EXPECT_EQ(openAndRead("voice\\ch1\\a.ogg"), "from voice.pfs");
  EXPECT_EQ(openAndRead("voice\\ch1\\b.ogg"), "b");
  // The second lookup of an archive already loaded is answered by the registry.
  EXPECT_EQ(packRegistry().packs.count("bgm.pfs"), 1u);
  EXPECT_EQ(openAndRead("bgm/title.ogg"), "from bgm.pfs");
}

// A miss is cached under the requested path, so an archive written later stays invisible until
// clearPackCache.
TEST_F(PackTest, MissingPathsAreRemembered) {
  EXPECT_EQ(openAndRead("late\\x.txt"), "<missing>");
  EXPECT_EQ(packRegistry().missing.count("late\\x.txt"), 1u);
  writeArchive("late.pfs", 6, {{"x.txt", "now here"}});
  EXPECT_EQ(openAndRead("late\\x.txt"), "<missing>");  // cached until clear_cache
  clearPackCache();
  EXPECT_EQ(openAndRead("late\\x.txt"), "now here");

  // A name without separator is not cached, and a failed root pack is retried.
  EXPECT_EQ(openAndRead("nosep.txt"), "<missing>");
  EXPECT_EQ(packRegistry().missing.count("nosep.txt"), 0u);
  writeArchive("root.pfs", 6, {{"nosep.txt", "in root"}});
  EXPECT_EQ(openAndRead("nosep.txt"), "in root");
}

// The open entry keeps reading after the registry is cleared.
TEST_F(PackTest, OpenEntriesOutliveClearCache) {
  writeArchive("root.pfs", 9, {{"a.bin", patternBytes(64, 3)}});
  CVelmoraPackFile file;
  ASSERT_FALSE(file.open("a.bin"));
  clearPackCache();
  EXPECT_EQ(readAll(file, 5), patternBytes(64, 3));
}

// ":data" maps to the assets folder, both loose and as assets.pfs; an empty or unknown magic name
// opens nothing.
TEST_F(PackTest, MagicPaths) {
  setMagicPath("data", "assets");
  writeLoose("assets/a.png", "magic loose");
  writeArchive("assets.pfs", 6, {{"b.png", "magic packed"}});
  EXPECT_EQ(openAndRead(":data\\a.png"), "magic loose");
  EXPECT_EQ(openAndRead(":data/a.png"), "magic loose");
  EXPECT_EQ(openAndRead(":data\\b.png"), "magic packed");
  EXPECT_EQ(openAndRead(":/a.png"), "<missing>");
  EXPECT_EQ(openAndRead(":\\a.png"), "<missing>");
  EXPECT_EQ(openAndRead(":x\\a.png"), "<missing>");
  EXPECT_EQ(openAndRead(":"), "<missing>");
  // Plain CPackFile has no magic names.
  CPackFile plain;
  // A plain CPackFile fails to open the magic name (true means failure), while a file made by
  // CVelmoraPackFileFactory opens it.
  EXPECT_TRUE(plain.open(":data\\a.png"));
  CVelmoraPackFileFactory factory;
  auto made = factory.create();
  EXPECT_FALSE(made->open(":data\\a.png"));
}

TEST_F(PackTest, DefaultRootPackIsRootPfs) {
  // An empty pack path falls back to root.pfs.
  setPackPath("");
  writeArchive("root.pfs", 1, {{"v1.txt", "version one"}});
  EXPECT_EQ(openAndRead("v1.txt"), "version one");
  EXPECT_EQ(rootPackPath(), "root.pfs");
}

}  // namespace
}  // namespace velmora
