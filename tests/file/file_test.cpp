/*
 * Covers CFileName path splitting and the CFile handle. CFile open returns nonzero on failure, and
 * a failed open still closes what was open before. A closed CFile gives 0 from read and -1 from
 * seek, tell, getSize and close. Only regular files or links to them open, never folders, devices
 * or FIFOs. clone copies name, charset and position into its own handle, or with false makes a
 * closed file that takes the current program charset.
 */
#include "file/file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "file/encoding.h"
#include "file/file_name.h"
#include "file/host_path.h"
#include "file/process_state.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

TEST(FileName, DerivedParts) {
  struct Case {
    std::string path;
    char separator;
    std::string directory, directoryWithSeparator, baseName, extension, withoutExtension;
  };
  // Only the given separator splits, so with '\\' the path "a/b.c" has the base name "a/b". A
  // leading separator leaves both the directory and the extensionless path free of it. A trailing
  // separator gives an empty base name and keeps the whole path.
  const Case cases[] = {
      {"C:\\game\\bgm.title.ogg", '\\', "C:\\game", "C:\\game\\", "bgm.title", "ogg",
       "C:\\game\\bgm.title"},
      {"data\\readme", '\\', "data", "data\\", "readme", "", "data\\readme"},
      {"file.txt", '\\', "", "", "file", "txt", "file"},
      {"dir.d\\name", '\\', "dir.d", "dir.d\\", "name", "", "dir.d\\name"},
      {"\\root.pfs", '\\', "", "", "root", "pfs", "root"},
      {"a/b.c", '/', "a", "a/", "b", "c", "a/b"},
      {"a/b.c", '\\', "", "", "a/b", "c", "a/b"},
      {"dir\\", '\\', "dir", "dir\\", "", "", "dir\\"},
      {"", '\\', "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const CFileName name(c.path, c.separator);
    EXPECT_EQ(name.getDirectory(), c.directory) << c.path;
    EXPECT_EQ(name.getDirectoryWithSeparator(), c.directoryWithSeparator) << c.path;
    EXPECT_EQ(name.getBaseName(), c.baseName) << c.path;
    EXPECT_EQ(name.getExtension(), c.extension) << c.path;
    EXPECT_EQ(name.getPathWithoutExtension(), c.withoutExtension) << c.path;
  }
}

class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    write("ten.bin", "0123456789");
    write("two.bin", "ab");
  }
  // Joins with a backslash, as game paths do.
  std::string path(const std::string& name) const { return folder_.str() + "\\" + name; }

  // Files written behind the engine's back, as a game never does: its host path cache
  // must forget what it saw.
  void write(const std::string& relative, const std::string& content) {
    folder_.write(relative, content);
    clearHostPathCache();
  }
  test::TempFolder folder_;
};

TEST_F(FileTest, ReadSeekTellAndSizeKeepingThePosition) {
  CFile file;
  ASSERT_FALSE(file.open(path("ten.bin")));
  EXPECT_EQ(file.getName(), path("ten.bin"));
  char buffer[4] = {};
  EXPECT_EQ(file.read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "012");
  EXPECT_EQ(file.getSize(), 10);
  EXPECT_EQ(file.tell(), 3);
  // Whence 0, 1 and 2 count from the start, the current position and the end. seek(-2, 2) moves to
  // 8, so a read of 4 returns only the last 2 bytes.
  EXPECT_EQ(file.seek(-2, 2), 0);
  EXPECT_EQ(file.read(buffer, 4), 2);
  EXPECT_EQ(file.seek(1, 0), 0);
  // 1 from the start plus 2 from there gives position 3. getSize above did not move the position
  // either.
  EXPECT_EQ(file.seek(2, 1), 0);
  EXPECT_EQ(file.tell(), 3);
  // Whence 3 is outside the three origins and fails with -1.
  EXPECT_EQ(file.seek(0, 3), -1);
  // A null buffer or a negative count reads nothing and returns 0.
  EXPECT_EQ(file.read(nullptr, 3), 0);
  EXPECT_EQ(file.read(buffer, -1), 0);
  EXPECT_EQ(file.close(), 0);
  // close also clears the name.
  EXPECT_EQ(file.getName(), "");
}

TEST_F(FileTest, ClosedFileAnswers) {
  CFile file;
  char buffer[2];
  EXPECT_EQ(file.read(buffer, 2), 0);
  EXPECT_EQ(file.seek(0, 0), -1);
  EXPECT_EQ(file.tell(), -1);
  EXPECT_EQ(file.getSize(), -1);
  EXPECT_EQ(file.close(), -1);
}

TEST_F(FileTest, OpenClosesThePreviousFileEvenWhenItFails) {
  CFile file;
  ASSERT_FALSE(file.open(path("ten.bin")));
  // The failed open returns true and leaves the file closed, with no name and no position.
  EXPECT_TRUE(file.open(path("missing.bin")));
  EXPECT_EQ(file.getName(), "");
  EXPECT_EQ(file.tell(), -1);
  EXPECT_EQ(file.close(), -1);
  ASSERT_FALSE(file.open(path("ten.bin")));
  ASSERT_FALSE(file.open(path("two.bin")));
  // Opening while a file is open replaces it, so the size is that of the second file.
  EXPECT_EQ(file.getSize(), 2);
}

TEST_F(FileTest, FoldersAndEmptyPathsDoNotOpen) {
  CFile file;
  EXPECT_TRUE(file.open(folder_.str()));
  EXPECT_TRUE(file.open(""));
  write("empty.bin", "");
  ASSERT_FALSE(file.open(path("empty.bin")));
  // An empty file opens, has size 0 and reads 0 bytes.
  EXPECT_EQ(file.getSize(), 0);
  char c;
  EXPECT_EQ(file.read(&c, 1), 0);
}

TEST_F(FileTest, OnlyRegularFilesOpen) {
  // A device never ends and a FIFO blocks the open until a writer comes: both are
  // refused like a missing file, as folders are.
  ASSERT_EQ(mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder_ / "ten.bin", folder_ / "link.bin");
  std::filesystem::create_symlink("/dev/zero", folder_ / "zero");
  clearHostPathCache();
  for (const std::string& refused : {path("pipe"), std::string("/dev/zero"),
                                     std::string("/dev/null"), path("zero"), folder_.str()}) {
    CFile file;
    EXPECT_TRUE(file.open(refused)) << refused;
  }
  CFile file;
  // The link resolves to ten.bin, so the size is 10.
  ASSERT_FALSE(file.open(path("link.bin")));  // a link to a regular file is that file
  EXPECT_EQ(file.getSize(), 10);
}

TEST_F(FileTest, CloneWithStateHasItsOwnHandleAtTheSamePosition) {
  CFile file;
  file.setCharset(kCharsetUtf8);
  ASSERT_FALSE(file.open(path("ten.bin")));
  ASSERT_EQ(file.seek(4, 0), 0);
  // With true, the clone keeps the name, charset and position but has its own handle, so it can
  // still read after the original closes.
  std::shared_ptr<CFile> copy = file.clone(true);
  EXPECT_EQ(copy->getName(), file.getName());
  EXPECT_EQ(copy->getCharset(), kCharsetUtf8);
  EXPECT_EQ(copy->tell(), 4);
  EXPECT_EQ(file.close(), 0);
  char buffer[2];
  EXPECT_EQ(copy->read(buffer, 2), 2);  // still open after the original closed
  EXPECT_EQ(std::string(buffer, 2), "45");

  const int previous = programCharset();
  setProgramCharset(kCharsetSjis);
  // With false, the clone is closed and takes the program charset current at that moment, not the
  // charset of its source.
  std::shared_ptr<CFile> fresh = copy->clone(false);
  setProgramCharset(previous);
  EXPECT_EQ(fresh->getName(), "");
  EXPECT_EQ(fresh->tell(), -1);
  EXPECT_EQ(fresh->getCharset(), kCharsetSjis);
  // A file from the factory starts closed.
  EXPECT_EQ(CFileFactory().create()->tell(), -1);
}

TEST_F(FileTest, ShiftJisPathsReachTheHostAsUtf8) {
  write("表.txt", "sjis");
  CFile file;
  file.setCharset(kCharsetSjis);
  // The Shift_JIS engine path is converted to the UTF-8 host name before the file is opened.
  ASSERT_FALSE(file.open(utf8ToSjis(path("表.txt"))));
  EXPECT_EQ(file.getSize(), 4);
}

}  // namespace
}  // namespace velmora
