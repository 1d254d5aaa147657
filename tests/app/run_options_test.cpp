/*
 * Tests parseRunOptions on argument lists that are joined and reparsed like the program's own
 * command line. It covers every option, with relative file names resolved against the current
 * folder, plus the defaults, the help spellings, and bad values that must each fail with a
 * message. parseRunOptions returns true on failure.
 */
#include "app/run_options.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Parses argv[1..] the way the program does.
bool parse(const std::vector<std::string>& arguments, RunOptions& options, std::string& error) {
  // The round trip through joinArguments also exercises the quoting of paths.
  return parseRunOptions(parseCommandLine(joinArguments(arguments)), options, error);
}

TEST(RunOptionsTest, ReadsEveryOption) {
  const std::string script =
      (std::filesystem::temp_directory_path() / "velmora_run_options_input.txt").string();
  // The script has to exist, since -input naming a missing file is rejected.
  std::ofstream(script) << "1 quit\n";
  RunOptions options;
  std::string error;
  ASSERT_FALSE(parse({"demo", "-frames", "30", "-input", script, "-log", "l.txt", "-debug", "3",
                      "-dumpvars", "v.txt", "-fsr"},
                     options, error))
      << error;
  EXPECT_TRUE(options.headless);  // scripted input needs the headless back end
  EXPECT_EQ(options.frames, 30);
  EXPECT_EQ(options.inputScript, script);
  // Relative names are taken from the folder the program started in.
  const std::filesystem::path launch = std::filesystem::current_path();
  EXPECT_EQ(options.launchFolder, launch.string());
  EXPECT_EQ(options.logFile, (launch / "l.txt").string());
  EXPECT_EQ(options.debugLevel, 3);
  EXPECT_EQ(options.dumpVariables, (launch / "v.txt").string());
  // An absolute name is returned unchanged.
  EXPECT_EQ(options.launchPath("/abs/x"), "/abs/x");
  EXPECT_FALSE(options.help);
  std::remove(script.c_str());
}

TEST(RunOptionsTest, DefaultsAndHelp) {
  RunOptions options;
  std::string error;
  ASSERT_FALSE(parse({"demo", "-headless"}, options, error));
  EXPECT_TRUE(options.headless);
  // Options that are not given are left unset.
  EXPECT_FALSE(options.frames);
  EXPECT_FALSE(options.debugLevel);
  // Each spelling is given alone.
  for (const char* help : {"--help", "-help", "/help", "-h"}) {
    ASSERT_FALSE(parse({help}, options, error));
    EXPECT_TRUE(options.help) << help;
  }
}

TEST(RunOptionsTest, RejectsBadValues) {
  // The cases cover a missing value, a non-number, a negative number, trailing text, a number out
  // of range, a missing file, a folder given as a file, and a value after the -headless flag.
  const std::vector<std::vector<std::string>> cases = {
      {"-frames", "abc"},
      {"-frames"},
      {"-frames", "-1"},
      {"-frames", "12x"},
      {"-frames", "99999999999"},
      {"-input", "/nonexistent/velmora/script.txt"},
      {"-input"},
      {"-input", "/tmp/"},
      {"-log"},
      {"-dumpvars"},
      {"-debug"},
      {"-debug", "two"},
      {"-headless", "demo"}};
  for (const auto& arguments : cases) {
    RunOptions options;
    std::string error;
    // Each case must both fail and leave an error message.
    EXPECT_TRUE(parse(arguments, options, error)) << joinArguments(arguments);
    EXPECT_FALSE(error.empty()) << joinArguments(arguments);
  }
}

}  // namespace
}  // namespace velmora
