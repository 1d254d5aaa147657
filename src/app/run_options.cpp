/*
 * Turns the argument map into RunOptions. parseRunOptions resets the options and records the
 * current folder as the launch folder. It then checks each known option in a fixed order and stops
 * at the first invalid value, writing a message into `error` and answering true. File names from
 * options are resolved against the launch folder through launchPath. The input and audio-out
 * options also switch the run to headless.
 */
#include "app/run_options.h"

#include <charconv>
#include <filesystem>
#include <fstream>

namespace velmora {

namespace {

bool parseNumber(const std::string& text, bool allowNegative, int& out) {
  // Rejects empty text, and a leading minus unless it is allowed; from_chars must consume the
  // whole text without overflow, so "12x" or "99999999999" fail.
  if (text.empty() || (!allowNegative && text[0] == '-')) return false;
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, out);
  return result.ec == std::errc() && result.ptr == end;
}

const std::string* find(const ArgumentMap& arguments, const char* name) {
  auto it = arguments.find(name);
  return it == arguments.end() ? nullptr : &it->second;
}

}  // namespace

std::string RunOptions::launchPath(const std::string& file) const {
  // Absolute names, empty names and a run without a launch folder pass through unchanged;
  // "shot.png" with launch folder "/home/g" becomes "/home/g/shot.png".
  if (file.empty() || file[0] == '/' || launchFolder.empty()) return file;
  return (std::filesystem::path(launchFolder) / file).string();
}

bool parseRunOptions(const ArgumentMap& arguments, RunOptions& out, std::string& error) {
  out = RunOptions();
  std::error_code cwdError;
  // On failure current_path yields an empty path, so launchPath then returns names unchanged.
  out.launchFolder = std::filesystem::current_path(cwdError).string();
  // Any of these spellings sets help; "--help" arrives as the key "-help" because the parser drops
  // only one leading dash.
  for (const char* name : {"help", "-help", "h"}) {
    if (find(arguments, name)) out.help = true;
  }
  if (const std::string* value = find(arguments, "headless")) {
    if (!value->empty()) {
      error = "-headless takes no value (got \"" + *value + "\"; put the game folder first)";
      return true;
    }
    out.headless = true;
  }
  if (const std::string* value = find(arguments, "frames")) {
    int frames = 0;
    if (!parseNumber(*value, false, frames)) {
      error = "-frames needs a number of frames, not \"" + *value + "\"";
      return true;
    }
    out.frames = frames;
  }
  if (const std::string* value = find(arguments, "input")) {
    std::error_code code;
    // The file is checked before it is resolved, so the test runs against the current folder,
    // which is the same folder recorded as the launch folder.
    if (value->empty() || !std::filesystem::is_regular_file(*value, code) ||
        !std::ifstream(*value)) {
      error = "-input needs a readable input script, not \"" + *value + "\"";
      return true;
    }
    out.inputScript = out.launchPath(*value);
    // Only the headless back end reads scripted input.
    out.headless = true;
  }
  if (const std::string* value = find(arguments, "log")) {
    if (value->empty()) {
      error = "-log needs a file name";
      return true;
    }
    out.logFile = out.launchPath(*value);
  }
  if (const std::string* value = find(arguments, "debug")) {
    int level = 0;
    if (!parseNumber(*value, true, level)) {
      error = "-debug needs a log level number, not \"" + *value + "\"";
      return true;
    }
    out.debugLevel = level;
  }
  if (const std::string* value = find(arguments, "dumpvars")) {
    if (value->empty()) {
      error = "-dumpvars needs a file name";
      return true;
    }
    out.dumpVariables = out.launchPath(*value);
  }
  if (const std::string* value = find(arguments, "audio-out")) {
    if (value->empty()) {
      error = "-audio-out needs a file name";
      return true;
    }
    out.audioOut = out.launchPath(*value);
    // Only the headless back end records what it plays.
    out.headless = true;
  }
  return false;
}

std::string usageText() {
  return "usage: velmora [GAMEDIR] [options]\n"
         "  GAMEDIR        game folder (default: the current folder when it holds system.ini\n"
         "                 or a .pfs archive, else the program's folder)\n"
         "  -headless      run without a window or audio device (virtual clock)\n"
         "  -frames N      stop after N frames\n"
         "  -input FILE    scripted input, one \"FRAME COMMAND ARGS\" per line (headless)\n"
         "  -log FILE      write the engine log to FILE\n"
         "  -debug LEVEL   debug mode 1 at log level LEVEL\n"
         "  -dumpvars FILE write every variable to FILE at exit\n"
         "  -audio-out FILE record the mix as a 16-bit stereo 44.1 kHz WAV (headless)\n"
         "  -help          show this text\n"
         "exit status: 0 game ended or frames ran out, 1 cannot start, 2 usage error\n";
}

}  // namespace velmora
