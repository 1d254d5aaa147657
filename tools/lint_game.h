#pragma once
// velmora-tool lint: what breaks a game at run time, found without running it. Starting at
// the boot scenario (and every loose scenario file), it follows jumps, calls, handlers and
// macro files, and reports parse errors, jumps to missing files or labels, pictures, sounds,
// videos and fonts found neither loose nor in the packs, unknown tags, parameters a tag does
// not take, and macros used where the file defining them has not been added on every path.

#include <string>
#include <vector>

namespace velmora {
class CFileFactory;
}  // namespace velmora

namespace velmora::tool {

class CTagReference;

struct TLintFinding {
  std::string file;  // engine path, in the game's charset
  int line = 0;      // 0 when the finding has no line
  std::string kind;  // parse, missing-scenario, missing-label, missing-image, ...
  std::string message;

  bool operator<(const TLintFinding& other) const;
};

struct TLintOptions {
  // Empty: the BOOT key of system.ini, else main.iet.
  std::string boot;
  // Start at the boot scenario; off, only `scenarios` and what they reach are checked.
  bool fromBoot = true;
  // Scenarios checked even when no jump reaches them (the game folder's loose files, or
  // the names given on the command line, which are reported when missing).
  std::vector<std::string> scenarios;
};

// Every scenario file (".iet", any case) below the current folder, as relative UTF-8 paths
// with the game's "\\" separators, sorted.
std::vector<std::string> looseScenarioFiles();

// Opens game files through `files` (loose files first, then the packs, case-insensitively).
std::vector<TLintFinding> lintGame(CFileFactory& files, const CTagReference& reference,
                                   const TLintOptions& options);

}  // namespace velmora::tool
