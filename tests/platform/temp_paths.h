#pragma once
// Temporary paths for the platform tests: unique per process and test, removed at exit.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace velmora::platform {

inline std::string tempPrefix() { return "velmora_platform_" + std::to_string(getpid()) + "_"; }

// Removes everything this process made under the temporary folder when it exits.
struct TempPathCleanup {
  ~TempPathCleanup() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(testing::TempDir(), ec)) {
      if (entry.path().filename().string().rfind(tempPrefix(), 0) == 0)
        std::filesystem::remove_all(entry.path(), ec);
    }
  }
};

inline std::filesystem::path tempPath(const std::string& name) {
  static TempPathCleanup cleanup;
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  return std::filesystem::path(testing::TempDir()) /
         (tempPrefix() + (test ? test->name() : "") + "_" + name);
}

}  // namespace velmora::platform
