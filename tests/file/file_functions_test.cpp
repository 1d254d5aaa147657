#include "file/file_functions.h"

#include <gtest/gtest.h>

#include <time.h>
#include <chrono>
#include <filesystem>
#include <fstream>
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

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool opens(const std::string& path, int charset = kCharsetUtf8) {
  CFile file;
  file.setCharset(charset);
  return !file.open(path);
}

class FileFunctionsTest : public testing::Test {
 protected:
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
  EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"表"});
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "表/能/x.dat"));
  EXPECT_TRUE(opens(sjis, kCharsetSjis));
}

TEST_F(FileFunctionsTest, Utf8MultibyteFolders) {
  ASSERT_FALSE(createFileForWrite(path("フォルダ\\データ\\s.dat"), nullptr, kCharsetUtf8));
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "フォルダ/データ/s.dat"));
}

TEST_F(FileFunctionsTest, CreateFailsWhereNoFileCanBe) {
  write("plain.txt", "x");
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
  EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"Data"});
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "Data/BG/new.txt"));
  ASSERT_FALSE(createFileForWrite(path("data\\bg\\TITLE.png"), nullptr, kCharsetUtf8));
  EXPECT_EQ(entries(folder_.path() / "Data/BG"),
            (std::vector<std::string>{"Title.PNG", "new.txt"}));
}

TEST_F(FileFunctionsTest, CaseMatchingCoversWideLettersAndDotComponents) {
  write("Sub/Ｇａｍｅ.txt", "w");
  write("top.txt", "t");
  EXPECT_TRUE(opens(path("sub\\ｇＡＭＥ.TXT")));
  EXPECT_TRUE(opens(path("SUB\\.\\..\\TOP.TXT")));
  EXPECT_EQ(hostPath(path("sub\\missing\\x"), kCharsetUtf8), folder_.str() + "/sub/missing/x");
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
  ASSERT_FALSE(file.open(path("SAME.TXT")));  // no exact match: the first in byte order
  EXPECT_EQ(file.read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "upper");
}

TEST_F(FileFunctionsTest, FilesCreatedAfterALookupAreFound) {
  write("X/a.txt", "a");
  EXPECT_FALSE(opens(path("x\\new.txt")));  // caches the listing of X
  EXPECT_FALSE(opens(path("y\\new.txt")));
  ASSERT_FALSE(createFileForWrite(path("X\\New.txt"), nullptr, kCharsetUtf8));
  ASSERT_FALSE(createFileForWrite(path("Y\\New.txt"), nullptr, kCharsetUtf8));
  EXPECT_TRUE(opens(path("x\\new.txt")));
  EXPECT_TRUE(opens(path("y\\new.txt")));
}

TEST_F(FileFunctionsTest, RemoveFileDeletesFilesOnly) {
  write("Gone.txt", "x");
  write("keep/k.txt", "x");
  EXPECT_EQ(removeFile(path("gone.txt"), kCharsetUtf8), 0);
  EXPECT_FALSE(fs::exists(folder_.path() / "Gone.txt"));
  EXPECT_NE(removeFile(path("gone.txt"), kCharsetUtf8), 0);
  EXPECT_NE(removeFile(path("keep"), kCharsetUtf8), 0);
  EXPECT_TRUE(fs::exists(folder_.path() / "keep"));
}

TEST_F(FileFunctionsTest, UpdateTimeOfAMissingFileIsZeroAndLeavesTheOutValue) {
  std::tm out{};
  out.tm_year = 77;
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
  EXPECT_EQ(out.tm_year, expected.tm_year);
  EXPECT_EQ(out.tm_mon, expected.tm_mon);
  EXPECT_EQ(out.tm_mday, expected.tm_mday);
  EXPECT_EQ(out.tm_hour, expected.tm_hour);
  EXPECT_EQ(out.tm_min, 13);
  EXPECT_EQ(out.tm_sec, 20);
  EXPECT_EQ(out.tm_wday, expected.tm_wday);
  EXPECT_EQ(out.tm_isdst, 0);
  EXPECT_EQ(getFileUpdateTime(path("dated.txt"), nullptr, kCharsetUtf8), when);
}

TEST_F(FileFunctionsTest, SetCurrentFolder) {
  const fs::path previous = fs::current_path();
  write("Inside/here.txt", "h");
  EXPECT_EQ(setCurrentFolder(path("inside"), kCharsetUtf8), 0);
  EXPECT_TRUE(opens("HERE.txt"));
  EXPECT_NE(setCurrentFolder(path("nowhere"), kCharsetUtf8), 0);
  fs::current_path(previous);
}

TEST_F(FileFunctionsTest, CopyGameFile) {
  CFileFactory files;
  write("empty.bin", "");
  EXPECT_EQ(copyGameFile(files, path("empty.bin"), path("out\\empty.bin"), kCharsetUtf8),
            FileCopyResult::Ok);
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "out/empty.bin"));
  EXPECT_EQ(fs::file_size(folder_.path() / "out/empty.bin"), 0u);

  std::string big(2 * 1048576 + 12345, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 1000);
  write("big.bin", big);
  EXPECT_EQ(copyGameFile(files, path("BIG.bin"), path("out/deep/big.bin"), kCharsetUtf8),
            FileCopyResult::Ok);
  EXPECT_TRUE(readAll(folder_.path() / "out/deep/big.bin") == big);

  EXPECT_EQ(copyGameFile(files, path("missing.bin"), path("out\\m.bin"), kCharsetUtf8),
            FileCopyResult::SourceMissing);
  EXPECT_FALSE(fs::exists(folder_.path() / "out/m.bin"));
  EXPECT_EQ(copyGameFile(files, path("big.bin"), path("big.bin\\x"), kCharsetUtf8),
            FileCopyResult::DestinationFailed);
  EXPECT_STREQ(kFileCopySourceMissingMessage, "ファイルが見つかりません。");
}

}  // namespace
}  // namespace velmora
