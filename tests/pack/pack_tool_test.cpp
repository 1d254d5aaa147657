// velmora-tool against the engine's reader: listing, patches and unsafe entry paths.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "pack/pack_test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// status stays -1 unless the tool exited normally.
struct CRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs through the shell with only the tool path quoted, so callers quote arguments themselves.
// Output goes to tool.out and tool.err in the test's folder and is read back as bytes.
CRun runTool(const std::string& arguments) {
  const std::string tool = std::string(VELMORA_BINARY_DIR) + "/velmora-tool";
  const std::string command = "'" + tool + "' " + arguments + " >tool.out 2>tool.err";
  CRun run;
  const int raw = std::system(command.c_str());
  run.status = raw >= 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream out("tool.out", std::ios::binary);
  run.out.assign(std::istreambuf_iterator<char>(out), {});
  std::ifstream err("tool.err", std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), {});
  return run;
}

class ToolTest : public PackTest {
 protected:
  // PackTest::SetUp runs first, so a skipped test still gets its folder and TearDown restores the
  // current folder.
  void SetUp() override {
    PackTest::SetUp();
    if (!fs::exists(std::string(VELMORA_BINARY_DIR) + "/velmora-tool")) {
      GTEST_SKIP() << "velmora-tool is not built";
    }
  }
};

TEST_F(ToolTest, PackListCatUnpackRoundTrip) {
  writeLoose("game/main.iet", "*start");
  writeLoose("game/image/bg.png", patternBytes(3000, 9));
  writeLoose("game/empty", "");
  // Every version's writer and reader meet in the archive tests; here one per layout.
  for (int version : {0, 5, 9}) {
    const std::string archive = "v" + std::to_string(version) + ".pfs";
    ASSERT_EQ(runTool("pack -v " + std::to_string(version) + " " + archive + " game").status, 0);
    const CRun ls = runTool("ls " + archive);
    ASSERT_EQ(ls.status, 0) << ls.err;
    // Sorted by path, three tab-separated columns.
    EXPECT_EQ(ls.out.substr(0, 6), "empty\t");
    EXPECT_NE(ls.out.find("\nimage\\bg.png\t"), std::string::npos);
    EXPECT_NE(ls.out.find("\t3000\nmain.iet\t"), std::string::npos);
    // Single quotes keep the backslash in the entry name away from the shell.
    const CRun cat = runTool("cat " + archive + " 'image\\bg.png'");
    EXPECT_EQ(cat.out, patternBytes(3000, 9)) << version;
    const std::string out = "out" + std::to_string(version);
    ASSERT_EQ(runTool("unpack " + archive + " " + out).status, 0);
    EXPECT_EQ(fileBytes(out + "/image/bg.png"), patternBytes(3000, 9));
    // An empty entry still unpacks as a file.
    EXPECT_TRUE(fs::exists(out + "/empty"));
  }
}

TEST_F(ToolTest, ListShowsPatchSources) {
  writeArchive("game.pfs", 6, {{"a", "1"}, {"b", "2"}});
  writeArchive("game.pfs.003", 8, {{"b", "patched"}});
  const CRun ls = runTool("ls game.pfs");
  ASSERT_EQ(ls.status, 0);
  // From the first line's second tab on: a's size 1 and its source archive; b's line names the
  // patch that supplied its 7 bytes.
  EXPECT_EQ(ls.out.substr(0, ls.out.find('\n')).substr(ls.out.find('\t', 2)), "\t1\tgame.pfs");
  EXPECT_NE(ls.out.find("\t7\tgame.pfs.003\n"), std::string::npos) << ls.out;
  EXPECT_EQ(runTool("cat game.pfs b").out, "patched");
}

TEST_F(ToolTest, UnpackRefusesPathsThatLeaveTheFolder) {
  writeArchive("evil.pfs", 6,
               {{"..\\escape", "x"},
                {"\\abs", "x"},
                {"C:\\drive", "x"},
                {"a\\..\\..\\up", "x"},
                {"ok\\fine.txt", "fine"}});
  fs::create_directories("sandbox/inner");
  const CRun run = runTool("unpack evil.pfs sandbox/inner");
  // Unsafe names give status 1 and an error naming the archive, yet the safe entry is still
  // extracted.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("evil.pfs"), std::string::npos);
  EXPECT_EQ(fileBytes("sandbox/inner/ok/fine.txt"), "fine");
  EXPECT_FALSE(fs::exists("sandbox/escape"));
  EXPECT_FALSE(fs::exists("up"));
  EXPECT_FALSE(fs::exists("/abs"));
}

TEST_F(ToolTest, UnpackSplitsShiftJisNamesOnlyAtSeparators) {
  // 表 is 0x95 0x5C and ソ is 0x83 0x5C: their second byte is no separator.
  writeArchive("sjis.pfs", 6,
               {{"\x95\x5C\\x", "hyo"}, {"\x83\x5C\x83\x74\x83\x67.txt", "soft"}, {"a\\b", "ab"}});
  const CRun run = runTool("unpack sjis.pfs out");
  EXPECT_EQ(run.status, 0) << run.err;
  // Unpacking splits only at a backslash that stands alone and writes the names as UTF-8.
  EXPECT_EQ(fileBytes("out/表/x"), "hyo");
  EXPECT_EQ(fileBytes("out/ソフト.txt"), "soft");
  EXPECT_EQ(fileBytes("out/a/b"), "ab");
  // Exactly three top-level items: the two names built from Shift_JIS bytes and a.
  EXPECT_EQ(std::distance(fs::directory_iterator("out"), {}), 3);
  // Names that are UTF-8 throughout (as `pack` stores host names) stay as they are.
  writeLoose("game/フォルダ/データ.txt", "utf8");
  ASSERT_EQ(runTool("pack utf8.pfs game").status, 0);
  EXPECT_EQ(runTool("unpack utf8.pfs out8").status, 0);
  EXPECT_EQ(fileBytes("out8/フォルダ/データ.txt"), "utf8");
}

// The destination holds a link to a folder, a link to an existing file and a link to a missing
// file. No write may pass through any of them, and ok/fine.txt is still written.
TEST_F(ToolTest, UnpackWritesThroughNoLinkInTheDestination) {
  writeLoose("outside/victim.txt", "precious");
  fs::create_directories("dest");
  fs::create_directory_symlink(fs::absolute("outside"), "dest/dirlink");
  fs::create_symlink(fs::absolute("outside/victim.txt"), "dest/filelink.txt");
  fs::create_symlink(fs::absolute("outside/new.txt"), "dest/dangling.txt");
  writeArchive("links.pfs", 6,
               {{"dirlink\\planted.txt", "x"},
                {"filelink.txt", "x"},
                {"dangling.txt", "x"},
                {"ok\\fine.txt", "fine"}});
  const CRun run = runTool("unpack links.pfs dest");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("dirlink is a symbolic link"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("filelink.txt is a symbolic link"), std::string::npos) << run.err;
  EXPECT_EQ(fileBytes("outside/victim.txt"), "precious");
  EXPECT_FALSE(fs::exists("outside/planted.txt"));
  EXPECT_FALSE(fs::exists("outside/new.txt"));
  EXPECT_EQ(fileBytes("dest/ok/fine.txt"), "fine");
}

TEST_F(ToolTest, RefusalsShowTheWholeName) {
  // The explicit length 7 keeps the NUL in the first name.
  writeArchive("nul.pfs", 6, {{std::string("a\0\\..\\b", 7), "x"}, {"\x01\\..", "x"}});
  const CRun run = runTool("unpack nul.pfs out");
  EXPECT_EQ(run.status, 1);
  // Control bytes appear as \x escapes, so the whole name is shown and not cut short at the NUL.
  EXPECT_NE(run.err.find("refusing entry 'a\\x00\\..\\b'"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("refusing entry '\\x01\\..'"), std::string::npos) << run.err;
}

TEST_F(ToolTest, ErrorsNameTheArchive) {
  writeLoose("notes.txt", "not an archive");
  const CRun run = runTool("ls notes.txt");
  EXPECT_EQ(run.status, 1);
  // A file that is not an archive is named in the error. A missing archive and an empty command
  // line also exit with 1, while --help exits with 0 and prints the usage.
  EXPECT_NE(run.err.find("notes.txt: not a pack archive"), std::string::npos) << run.err;
  EXPECT_EQ(runTool("cat notes.txt x").status, 1);
  EXPECT_EQ(runTool("ls missing.pfs").status, 1);
  EXPECT_EQ(runTool("").status, 1);
  const CRun help = runTool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("unpack ARCHIVE DIR"), std::string::npos);
}

}  // namespace
}  // namespace velmora
