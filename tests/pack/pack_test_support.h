#pragma once
// A scratch game folder per test: the current folder while the test runs, with the pack
// caches emptied around it.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "pack/pack_file.h"
#include "support/temp_folder.h"

namespace velmora {

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes an archive of the given version holding entries path -> bytes.
  void writeArchive(const std::string& path, int version,
                    const std::map<std::string, std::string>& entries);
  void writeLoose(const std::string& path, const std::string& bytes);
  // The whole content through read(), in calls of `step` bytes.
  static std::string readAll(CFile& file, int32_t step = 1 << 16);
  static std::string fileBytes(const std::filesystem::path& path);

  // A fresh folder per test and process, so parallel runs never share one.
  std::unique_ptr<test::TempFolder> folder_;
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

std::string patternBytes(std::size_t size, unsigned seed);

}  // namespace velmora
