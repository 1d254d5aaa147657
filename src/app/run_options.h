#pragma once
// The runner's own command-line options, read from the same argument map as the game's.

#include <optional>
#include <string>

#include "app/command_line.h"

namespace velmora {

struct RunOptions {
  bool help = false;
  bool headless = false;
  std::optional<int> frames;      // stop after this many frames
  std::string inputScript;        // scripted input (headless)
  std::string logFile;            // engine log sink
  std::optional<int> debugLevel;  // debug mode 1 at this level
  std::string dumpVariables;      // every variable at exit
  std::string audioOut;           // the headless mix as a WAV file
  // The folder the program was started in: file names given on the command line or in
  // the input script are relative to it, not to the game folder.
  std::string launchFolder;

  // `file` made absolute against the launch folder.
  std::string launchPath(const std::string& file) const;
};

// Fills `out` from the map; on a bad value returns true with the reason in `error`.
// Must run before the current folder changes to the game folder.
// Options the runner does not know belong to the game and are left alone.
bool parseRunOptions(const ArgumentMap& arguments, RunOptions& out, std::string& error);

std::string usageText();

}  // namespace velmora
