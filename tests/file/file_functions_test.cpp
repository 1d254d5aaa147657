/*
 * Exercises the engine-side file functions against a real temporary folder. Engine paths use
 * backslashes or slashes and the game's charset, and they are resolved to host paths by a
 * case-insensitive lookup whose folder listings are cached. Any test that changes files directly
 * must therefore call clearHostPathCache. The tests cover creating files and missing folders,
 * Shift_JIS trail bytes in paths, refusing links below the save folder, case matching, removal,
 * update times, the current folder, and copyGameFile results. The current folder and the save
 * folder are process-wide, so each test that changes them puts them back.
 */
#include "file/file_functions.h"

#include <gtest/gtest.h>

#include <time.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "file/encoding.h"
#include "file/file.h"
#include "file/file_copy.h"
#include "file/host_path.h"
#include "file/process_state.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Reads the whole file as raw bytes, so binary content and embedded NULs compare exactly.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Sorted so that listings compare the same whatever order the directory gives.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder in memory (/dev/shm) when it has `room` bytes free, for tests that write
// gigabytes or thousands of folders; null when there is none.
std::unique_ptr<TempFolder> memoryFolder(uintmax_t room) {
  std::error_code error;
  // When fs::space fails, it reports every field as the largest value, so the size check alone
  // would pass; the error test catches that case.
  if (fs::space("/dev/shm", error).available < room || error) return nullptr;
  const char* previous = std::getenv("TMPDIR");
  // The value is copied before setenv, because the pointer from getenv may not stay valid after
  // the environment changes.
  const std::string saved = previous ? previous : "";
  setenv("TMPDIR", "/dev/shm", 1);
  auto folder = std::make_unique<TempFolder>();
  // The variable goes back to its earlier value, or is unset if it had none, so later folders are
  // made in the usual place.
  if (previous) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  return folder;
}

// Returns true when the open succeeds. CFile::open returns nonzero on failure, so a missing,
// case-mismatched or refused path gives false.
bool opens(const std::string& path, int charset = kCharsetUtf8) {
  CFile file;
  file.setCharset(charset);
  return !file.open(path);
}

class FileFunctionsTest : public testing::Test {
 protected:
  // Joins with a backslash, as a game would, so every lookup also goes through separator
  // conversion.
  std::string path(const std::string& relative) const { return folder_.str() + "\\" + relative; }

  // Files written behind the engine's back, as a game never does: its host path cache
  // must forget what it saw.
  void write(const std::string& relative, const std::string& content) {
    folder_.write(relative, content);
    clearHostPathCache();
  }
  test::TempFolder folder_;
};

TEST_F(FileFunctionsTest, CreateFileForWriteMakesTheMissingFolders) {
  std::FILE* out = nullptr;
  // createFileForWrite returns false on success. This path mixes '/' and '\\', and both must split
  // folders that do not exist yet.
  ASSERT_FALSE(createFileForWrite(path("a/b\\c.dat"), &out, kCharsetUtf8));
  ASSERT_NE(out, nullptr);
  std::fputs("data", out);
  std::fclose(out);
  EXPECT_EQ(readAll(folder_.path() / "a/b/c.dat"), "data");
  // Without an out handle an empty file remains; an existing one is truncated.
  EXPECT_FALSE(createFileForWrite(path("a\\b\\c.dat"), nullptr, kCharsetUtf8));
  EXPECT_EQ(readAll(folder_.path() / "a/b/c.dat"), "");
}

TEST_F(FileFunctionsTest, ShiftJisTrailByte5CDoesNotSplitThePath) {
  // 表 is 0x95 0x5C in Shift_JIS.
  const std::string sjis = utf8ToSjis(path("表\\能\\x.dat"));
  ASSERT_FALSE(createFileForWrite(sjis, nullptr, kCharsetSjis));
  // A single top-level entry shows that the 0x5C inside 表 was not treated as a separator, which
  // would have made a stray folder named by the lead byte alone.
  EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"表"});
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "表/能/x.dat"));
  EXPECT_TRUE(opens(sjis, kCharsetSjis));
}

TEST_F(FileFunctionsTest, Utf8MultibyteFolders) {
  ASSERT_FALSE(createFileForWrite(path("フォルダ\\データ\\s.dat"), nullptr, kCharsetUtf8));
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "フォルダ/データ/s.dat"));
}

TEST_F(FileFunctionsTest, DeepFolderChainsAreCreatedInOneWalk) {
  // Each level used to look the whole path up again from the start: 29 s at 1,000.
  const auto memory = memoryFolder(64 << 20);
  const TempFolder& folder = memory ? *memory : folder_;
  std::string deep = folder.str();
  std::string host = folder.str();
  // deep is the engine spelling with backslashes, and host is the same 1000-level chain as the
  // host sees it.
  for (int level = 0; level < 1000; ++level) deep += "\\d", host += "/d";
  ASSERT_FALSE(createFileForWrite(deep + "\\x", nullptr, kCharsetUtf8));
  EXPECT_TRUE(fs::is_regular_file(host + "/x"));
  ASSERT_FALSE(createFileForWrite(deep + "\\y", nullptr, kCharsetUtf8));  // all there now
  EXPECT_TRUE(fs::is_regular_file(host + "/y"));
}

TEST_F(FileFunctionsTest, HostFoldersWithoutAShiftJisFormKeepTheirBytes) {
  // A game folder or XDG_DATA_HOME named outside CP932 is named "g?m?" in the game's
  // charset; files below that name still go to the folder itself.
  for (const std::string host : {folder_.str() + "/gämé", folder_.str() + "/back\\slash"}) {
    fs::create_directories(host);
    clearHostPathCache();
    // A host name with no CP932 form is given back in Shift_JIS with '?' for such characters.
    // Writes through that name must still reach the real folder, including one whose host name
    // holds a backslash.
    const std::string engine = engineNameOfHostPath(host, kCharsetSjis);
    ASSERT_FALSE(
        createFileForWrite(engine + "\\save\\" + utf8ToSjis("表.dat"), nullptr, kCharsetSjis))
        << host;
    EXPECT_TRUE(fs::is_regular_file(host + "/save/表.dat")) << host;
    EXPECT_TRUE(opens(engine + "/save\\" + utf8ToSjis("表.dat"), kCharsetSjis)) << host;
    // In UTF-8 every host name is representable, so the name comes back unchanged.
    EXPECT_EQ(engineNameOfHostPath(host, kCharsetUtf8), host);
  }
  // The backslash in the host name stayed inside one folder name instead of splitting it.
  EXPECT_EQ(entries(folder_.path()), (std::vector<std::string>{"back\\slash", "gämé"}));
  // A name merely beginning like a known one is not inside it.
  EXPECT_EQ(hostPathAsWritten(utf8ToSjis(folder_.str() + "/g?m?x"), kCharsetSjis),
            folder_.str() + "/g?m?x");
}

TEST_F(FileFunctionsTest, WritesBelowTheSaveFolderFollowNoLinks) {
  TempFolder outside;
  write("save/keep.txt", "");
  outside.write("victim.txt", "precious");
  fs::create_directory_symlink(outside.path(), folder_.path() / "save/dirlink");
  fs::create_symlink(outside.path() / "victim.txt", folder_.path() / "save/filelink.png");
  fs::create_symlink(outside.path() / "new.txt", folder_.path() / "save/dangling.png");
  fs::create_directory_symlink(folder_.path() / "save", folder_.path() / "savelink");
  clearHostPathCache();
  // With a save folder set, writes below it must not pass through any symbolic link, so each name
  // below fails with a true result.
  setSaveFolder(path("save"));
  // The case variant DirLink, a deeper path, a link to a file, a dangling link and a path that
  // reaches a link through .. are all refused.
  for (const std::string name : {"dirlink\\x.png", "DirLink\\x.png", "dirlink\\deeper\\x.png",
                                 "filelink.png", "dangling.png", "sub\\..\\filelink.png"}) {
    EXPECT_TRUE(createFileForWrite(path("save\\" + name), nullptr, kCharsetUtf8)) << name;
  }
  // Nothing outside was written or created by the refused attempts.
  EXPECT_EQ(readAll(outside.path() / "victim.txt"), "precious");
  EXPECT_EQ(entries(outside.path()), std::vector<std::string>{"victim.txt"});
  // Real folders below it are fine, and so are links on the way to it.
  EXPECT_FALSE(createFileForWrite(path("save\\a\\b.png"), nullptr, kCharsetUtf8));
  // A link that names the save folder itself is allowed, since only links below it are checked.
  setSaveFolder(path("savelink"));
  EXPECT_FALSE(createFileForWrite(path("savelink\\keep.txt"), nullptr, kCharsetUtf8));
  // An empty name turns the check off, so links are followed again after this.
  setSaveFolder("");
  // Elsewhere, links are followed as the host does.
  EXPECT_FALSE(createFileForWrite(path("save\\dirlink\\x.txt"), nullptr, kCharsetUtf8));
  EXPECT_TRUE(fs::is_regular_file(outside.path() / "x.txt"));
}

TEST_F(FileFunctionsTest, CreateFailsWhereNoFileCanBe) {
  write("plain.txt", "x");
  // Each call returns true for failure: a file used as a folder, a path ending in a separator with
  // no file name, and an empty path.
  EXPECT_TRUE(createFileForWrite(path("plain.txt\\x.dat"), nullptr, kCharsetUtf8));
  EXPECT_TRUE(createFileForWrite(path("folder\\"), nullptr, kCharsetUtf8));
  EXPECT_TRUE(createFileForWrite("", nullptr, kCharsetUtf8));
}

TEST_F(FileFunctionsTest, PathsMatchWithoutRegardToCase) {
  ASSERT_FALSE(createFileForWrite(path("Data/BG/Title.PNG"), nullptr, kCharsetUtf8));
  EXPECT_TRUE(opens(path("data\\bg\\title.png")));
  EXPECT_TRUE(opens(path("DATA\\Bg\\TITLE.png")));
  EXPECT_FALSE(opens(path("data\\bg\\title.jpg")));
  // Writing through other spellings reuses the existing folders.
  ASSERT_FALSE(createFileForWrite(path("DATA\\bg\\new.txt"), nullptr, kCharsetUtf8));
  // Only the first spelling, Data, exists, because later spellings reuse the folders already on
  // disk.
  EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"Data"});
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "Data/BG/new.txt"));
  // A different case of an existing name writes over Title.PNG instead of adding a second file.
  ASSERT_FALSE(createFileForWrite(path("data\\bg\\TITLE.png"), nullptr, kCharsetUtf8));
  EXPECT_EQ(entries(folder_.path() / "Data/BG"),
            (std::vector<std::string>{"Title.PNG", "new.txt"}));
}

TEST_F(FileFunctionsTest, CaseMatchingCoversWideLettersAndDotComponents) {
  write("Sub/Ｇａｍｅ.txt", "w");
  write("top.txt", "t");
  // Full-width letters also match regardless of case.
  EXPECT_TRUE(opens(path("sub\\ｇＡＭＥ.TXT")));
  // "." and ".." components are resolved, so SUB\.\..\TOP.TXT reaches top.txt in the root.
  EXPECT_TRUE(opens(path("SUB\\.\\..\\TOP.TXT")));
  // Components that do not exist keep their spelling after the last one that matched.
  EXPECT_EQ(hostPath(path("sub\\missing\\x"), kCharsetUtf8), folder_.str() + "/sub/missing/x");
  // hostPathAsWritten converts separators and charset only, with no lookup on disk.
  EXPECT_EQ(hostPathAsWritten("a\\b/c", kCharsetUtf8), "a/b/c");
  EXPECT_EQ(hostPathAsWritten("\x95\x5C\\x", kCharsetSjis), "表/x");
}

TEST_F(FileFunctionsTest, ExactNameWinsOverCaseVariants) {
  write("same.txt", "lower");
  write("Same.txt", "upper");
  CFile file;
  char buffer[5];
  ASSERT_FALSE(file.open(path("same.txt")));
  EXPECT_EQ(file.read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "lower");
  // With no exact match, the first name in byte order wins: 'S' (0x53) sorts before 's' (0x73), so
  // Same.txt is opened.
  ASSERT_FALSE(file.open(path("SAME.TXT")));  // no exact match: the first in byte order
  EXPECT_EQ(file.read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "upper");
}

TEST_F(FileFunctionsTest, FilesCreatedAfterALookupAreFound) {
  write("X/a.txt", "a");
  EXPECT_FALSE(opens(path("x\\new.txt")));  // caches the listing of X
  EXPECT_FALSE(opens(path("y\\new.txt")));
  // Files the engine creates itself must update the cached listing of X, and also appear in Y,
  // which did not exist before.
  ASSERT_FALSE(createFileForWrite(path("X\\New.txt"), nullptr, kCharsetUtf8));
  ASSERT_FALSE(createFileForWrite(path("Y\\New.txt"), nullptr, kCharsetUtf8));
  EXPECT_TRUE(opens(path("x\\new.txt")));
  EXPECT_TRUE(opens(path("y\\new.txt")));
}

TEST_F(FileFunctionsTest, RemoveFileDeletesFilesOnly) {
  write("Gone.txt", "x");
  write("keep/k.txt", "x");
  // removeFile returns 0 on success. It fails for a file that is already gone and for a folder,
  // which it leaves in place.
  EXPECT_EQ(removeFile(path("gone.txt"), kCharsetUtf8), 0);
  EXPECT_FALSE(fs::exists(folder_.path() / "Gone.txt"));
  EXPECT_NE(removeFile(path("gone.txt"), kCharsetUtf8), 0);
  EXPECT_NE(removeFile(path("keep"), kCharsetUtf8), 0);
  EXPECT_TRUE(fs::exists(folder_.path() / "keep"));
}

TEST_F(FileFunctionsTest, UpdateTimeOfAMissingFileIsZeroAndLeavesTheOutValue) {
  std::tm out{};
  out.tm_year = 77;
  // A missing file and a folder both give 0 and leave the out value alone.
  EXPECT_EQ(getFileUpdateTime(path("missing.dat"), &out, kCharsetUtf8), 0);
  EXPECT_EQ(out.tm_year, 77);
  EXPECT_EQ(getFileUpdateTime(folder_.str(), &out, kCharsetUtf8), 0);
  EXPECT_EQ(out.tm_year, 77);
}

TEST_F(FileFunctionsTest, UpdateTimeIsTheLastWriteInLocalTime) {
  write("Dated.txt", "x");
  const std::time_t when = 1700000000;  // 2023-11-14 22:13:20 UTC
  fs::last_write_time(
      folder_.path() / "Dated.txt",
      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
  std::tm out{};
  EXPECT_EQ(getFileUpdateTime(path("dated.txt"), &out, kCharsetUtf8), when);
  std::tm expected{};
  localtime_r(&when, &expected);
  // The date and hour fields are compared with localtime_r for the same instant, because they
  // depend on the local time zone.
  EXPECT_EQ(out.tm_year, expected.tm_year);
  EXPECT_EQ(out.tm_mon, expected.tm_mon);
  EXPECT_EQ(out.tm_mday, expected.tm_mday);
  EXPECT_EQ(out.tm_hour, expected.tm_hour);
  EXPECT_EQ(out.tm_min, 13);
  EXPECT_EQ(out.tm_sec, 20);
  EXPECT_EQ(out.tm_wday, expected.tm_wday);
  EXPECT_EQ(out.tm_isdst, 0);
  // A null out pointer is accepted, and the time is still returned.
  EXPECT_EQ(getFileUpdateTime(path("dated.txt"), nullptr, kCharsetUtf8), when);
}

TEST_F(FileFunctionsTest, SetCurrentFolder) {
  const fs::path previous = fs::current_path();
  write("Inside/here.txt", "h");
  EXPECT_EQ(setCurrentFolder(path("inside"), kCharsetUtf8), 0);
  // The relative name is looked up in the new current folder, also without regard to case.
  EXPECT_TRUE(opens("HERE.txt"));
  EXPECT_NE(setCurrentFolder(path("nowhere"), kCharsetUtf8), 0);
  // The current folder is shared by the whole process, so it is put back for later tests.
  fs::current_path(previous);
}

TEST_F(FileFunctionsTest, CopyGameFile) {
  CFileFactory files;
  write("empty.bin", "");
  // An empty source still produces an empty file, and the missing out folder is created.
  EXPECT_EQ(copyGameFile(files, path("empty.bin"), path("out\\empty.bin"), kCharsetUtf8),
            FileCopyResult::Ok);
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "out/empty.bin"));
  EXPECT_EQ(fs::file_size(folder_.path() / "out/empty.bin"), 0u);

  // The size is 2 MiB plus an uneven tail, and the byte pattern changes with position, so a
  // dropped or misplaced block would show in the comparison.
  std::string big(2 * 1048576 + 12345, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 1000);
  write("big.bin", big);
  EXPECT_EQ(copyGameFile(files, path("BIG.bin"), path("out/deep/big.bin"), kCharsetUtf8),
            FileCopyResult::Ok);
  EXPECT_TRUE(readAll(folder_.path() / "out/deep/big.bin") == big);

  EXPECT_EQ(copyGameFile(files, path("missing.bin"), path("out\\m.bin"), kCharsetUtf8),
            FileCopyResult::SourceMissing);
  EXPECT_FALSE(fs::exists(folder_.path() / "out/m.bin"));
  // The destination lies below an existing file, so it cannot be created.
  EXPECT_EQ(copyGameFile(files, path("big.bin"), path("big.bin\\x"), kCharsetUtf8),
            FileCopyResult::DestinationFailed);
  EXPECT_STREQ(kFileCopySourceMissingMessage, "ファイルが見つかりません。");
}

TEST_F(FileFunctionsTest, CopyOntoItselfChangesNothing) {
  // Copying truncated dst before reading src: the same file came out empty.
  CFileFactory files;
  write("Data.txt", "content");
  fs::create_hard_link(folder_.path() / "Data.txt", folder_.path() / "hard.txt");
  clearHostPathCache();
  // Each name spells the same file by case, by ./, or through a hard link. All must be recognised
  // as the source so its content is not lost.
  for (const std::string dst : {"Data.txt", "DATA.TXT", "./data.txt", "hard.txt"}) {
    EXPECT_EQ(copyGameFile(files, path("data.txt"), path(dst), kCharsetUtf8), FileCopyResult::Ok)
        << dst;
    EXPECT_EQ(readAll(folder_.path() / "Data.txt"), "content") << dst;
  }
  // The link count stays at 2, and no extra entries appear, so the copy did not replace the file
  // with a new one.
  EXPECT_EQ(fs::hard_link_count(folder_.path() / "Data.txt"), 2u);
  EXPECT_EQ(entries(folder_.path()), (std::vector<std::string>{"Data.txt", "hard.txt"}));
}

TEST_F(FileFunctionsTest, FailedCopyLeavesTheDestinationAsItWas) {
  CFileFactory files;
  write("src.txt", "new");
  write("dst/keep.txt", "old");
  write("dst/folder/inner.txt", "");
  // A folder cannot be a destination, and it is left as a folder.
  EXPECT_EQ(copyGameFile(files, path("src.txt"), path("dst\\folder"), kCharsetUtf8),
            FileCopyResult::DestinationFailed);
  EXPECT_TRUE(fs::is_directory(folder_.path() / "dst/folder"));
  EXPECT_EQ(copyGameFile(files, path("src.txt"), path("dst\\keep.txt"), kCharsetUtf8),
            FileCopyResult::Ok);
  EXPECT_EQ(readAll(folder_.path() / "dst/keep.txt"), "new");
  // The successful copy overwrote keep.txt in place and left no other file in dst.
  EXPECT_EQ(entries(folder_.path() / "dst"), (std::vector<std::string>{"folder", "keep.txt"}));
}

TEST_F(FileFunctionsTest, CopiesSourcesPast2GiB) {
  // A 32-bit size said -1 here and the copy came out empty. The source is sparse; the
  // copy is not, so it goes to memory (a disk takes half a minute).
  constexpr uint64_t kSize = (uint64_t{1} << 31) + 4096;
  // 256 MiB of headroom is kept on top of the copy's own size.
  const auto memory = memoryFolder(kSize + (256 << 20));
  if (!memory) GTEST_SKIP() << "no room for a 2 GiB file in /dev/shm";
  const fs::path source = memory->path() / "huge.bin";
  { std::ofstream(source, std::ios::binary); }
  fs::resize_file(source, kSize);
  {
    std::fstream tail(source, std::ios::in | std::ios::out | std::ios::binary);
    tail.seekp(static_cast<std::streamoff>(kSize - 4));
    tail << "tail";
  }
  clearHostPathCache();
  CFileFactory files;
  ASSERT_EQ(copyGameFile(files, source.string(), memory->str() + "\\copy.bin", kCharsetUtf8),
            FileCopyResult::Ok);
  EXPECT_EQ(fs::file_size(memory->path() / "copy.bin"), kSize);
  std::ifstream copy(memory->path() / "copy.bin", std::ios::binary);
  copy.seekg(static_cast<std::streamoff>(kSize - 5));
  char last[5] = {};
  copy.read(last, 5);
  // The last five bytes are one zero from the sparse part followed by tail, which shows the copy
  // reached the very end.
  EXPECT_EQ(std::string(last, 5), std::string("\0tail", 5));
}

}  // namespace
}  // namespace velmora
