#pragma once
// Tests that need a real X server run again in a child process of this test binary, under
// xvfb-run, with only themselves selected.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/process_services.h"

namespace velmora::platform::test {

constexpr const char* kUnderXvfb = "VELMORA_PLATFORM_TEST_UNDER_XVFB";

// True in the child, where the test body runs.
inline bool underXvfb() { return std::getenv(kUnderXvfb) != nullptr; }

// In the parent: runs `testName` in the child and expects it to pass; skips without xvfb-run.
inline void expectPassesUnderXvfb(const std::string& testName) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed; " << testName << " needs a display";
  const std::string self = programPath();
  ASSERT_FALSE(self.empty());
  // Display drivers keep allocations until exit; leak checking in the child would only
  // report them.
  const std::string log =
      testing::TempDir() + "velmora_platform_xvfb_" + std::to_string(getpid()) + ".log";
  const std::string command = std::string(kUnderXvfb) +
                              "=1 ASAN_OPTIONS=detect_leaks=0 xvfb-run -a '" + self +
                              "' --gtest_filter=" + testName + " >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  const std::string output((std::istreambuf_iterator<char>(in)), {});
  std::remove(log.c_str());
  EXPECT_EQ(status, 0) << command << "\n" << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace velmora::platform::test
