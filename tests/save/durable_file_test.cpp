// Replacing a file durably: the new bytes arrive whole, and a write that fails leaves what
// was there and no temporary file.
#include "platform/durable_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/temp_folder.h"

namespace velmora::test {
namespace {

std::size_t entries(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(DurableFileTest, CreatesAndReplacesWholeFiles) {
  TempFolder folder;
  const std::string path = (folder / "slot.dat").string();
  std::string error;
  ASSERT_FALSE(platform::writeFileDurably(path, "first", 5, error)) << error;
  EXPECT_EQ(slurp(path), "first");
  ASSERT_FALSE(platform::writeFileDurably(path, "2nd", 3, error)) << error;
  EXPECT_EQ(slurp(path), "2nd");
  ASSERT_FALSE(platform::writeFileDurably(path, nullptr, 0, error)) << error;
  EXPECT_EQ(slurp(path), "");
  EXPECT_EQ(entries(folder.path()), 1u);
}

TEST(DurableFileTest, FailuresKeepWhatWasThere) {
  TempFolder folder;
  std::string error;
  // A folder in the way of the file.
  std::filesystem::create_directories(folder / "busy.dat" / "inside");
  EXPECT_TRUE(platform::writeFileDurably((folder / "busy.dat").string(), "x", 1, error));
  EXPECT_NE(error.find("rename"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "busy.dat" / "inside"));
  // A folder that does not exist.
  error.clear();
  EXPECT_TRUE(platform::writeFileDurably((folder / "none" / "a.dat").string(), "x", 1, error));
  EXPECT_NE(error.find("create"), std::string::npos) << error;
  // The disk fills up half way through the new version.
  const std::string path = folder.write("slot.dat", "old and good");
  {
    FileSizeLimit limit(16);
    const std::string big(4096, 'n');
    error.clear();
    EXPECT_TRUE(platform::writeFileDurably(path, big.data(), big.size(), error));
    EXPECT_NE(error.find("write"), std::string::npos) << error;
  }
  EXPECT_EQ(slurp(path), "old and good");
  EXPECT_EQ(entries(folder.path()), 2u);  // busy.dat and slot.dat: no temporary file left
}

}  // namespace
}  // namespace velmora::test
