/*
 * Implements dump, compile and lint, which share -g parsing through takeGameOption and a
 * CGameScope that exists for the whole command. The scope changes the working folder, clears the
 * pack cache and sets the program charset from system.ini. Its destructor clears the cache again
 * and restores the charset, then the folder. enginePath converts command-line words into the game
 * charset before they reach the engine, and terminalText converts engine text back for printing.
 * Each command builds the scope first and returns 1 if it failed.
 */
#include "scenario_commands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "config/ini.h"
#include "file/encoding.h"
#include "file/process_state.h"
#include "lint_game.h"
#include "lint_report.h"
#include "lint_tag_reference.h"
#include "pack/pack_registry.h"
#include "pack/velmora_pack_file.h"
#include "script/compiled_scenario.h"
#include "script/scenario_dump.h"
#include "script/scenario_store.h"

namespace velmora::tool {

namespace {

// Usage errors return 2, keeping them apart from run failures, which return 1.
constexpr int kUsageStatus = 2;

int usage(const char* text) {
  std::fprintf(stderr, "usage: velmora-tool %s\n", text);
  return kUsageStatus;
}

// Splits off "-g GAMEDIR"; false when the option lacks its folder.
bool takeGameOption(const std::vector<std::string>& args, std::string& gameDir,
                    std::vector<std::string>& rest) {
  // -g may appear anywhere and the last one wins; other words keep their order.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-g") {
      if (i + 1 >= args.size()) return false;
      gameDir = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  return true;
}

// Makes the game folder current (the engine opens game files relative to it) and sets the
// program charset from its system.ini; everything is put back when the scope ends.
class CGameScope final {
 public:
  // The charset is captured in the initialiser list, before anything changes it.
  explicit CGameScope(const std::string& gameDir) : savedCharset_(programCharset()) {
    std::error_code error;
    // The folder is saved even without -g, but it is restored only when entered_ is set.
    savedFolder_ = std::filesystem::current_path(error);
    if (!gameDir.empty()) {
      std::filesystem::current_path(gameDir, error);
      if (error) {
        std::fprintf(stderr, "velmora-tool: %s: %s\n", gameDir.c_str(), error.message().c_str());
        failed_ = true;
        // This returns before the cache and charset are touched; the destructor still clears the
        // cache and sets back the saved charset.
        return;
      }
      entered_ = true;
    }
    clearPackCache();
    setProgramCharset(kCharsetUtf8);  // system.ini itself is read with the UTF-8 rule
    // readCharset runs under the UTF-8 setting made just above.
    setProgramCharset(readCharset());
  }
  ~CGameScope() {
    clearPackCache();
    setProgramCharset(savedCharset_);
    if (entered_) {
      std::error_code error;
      std::filesystem::current_path(savedFolder_, error);
    }
  }
  CGameScope(const CGameScope&) = delete;
  CGameScope& operator=(const CGameScope&) = delete;

  bool failed() const { return failed_; }
  CFileFactory& files() { return files_; }
  // A command-line word (UTF-8) as an engine path in the game's charset.
  std::string enginePath(const std::string& word) const {
    // The result follows the current program charset, so it is only meaningful while the scope is
    // alive.
    return programCharset() == kCharsetSjis ? utf8ToSjis(word) : word;
  }
  // Engine text (game charset) for the terminal.
  std::string terminalText(const std::string& text) const {
    return programCharset() == kCharsetSjis ? sjisToUtf8(text) : text;
  }

 private:
  int readCharset() {
    std::shared_ptr<CFile> file = files_.create();
    // A system.ini that cannot be opened gives Shift_JIS.
    if (file->open("system.ini")) return kCharsetSjis;  // the default "SHIFT_JIS"
    const int32_t size = file->getSize();
    // A size of zero or less gives empty text, which parses to the default below.
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (!text.empty()) file->read(text.data(), size);
    file->close();
    CIni ini(kCharsetUtf8);
    ini.parse(text);
    // Upper-cased, so "utf-8" matches; any other name falls back to Shift_JIS.
    const std::string name =
        toUpperMultibyte(ini.valueOr("WINDOWS", "CHARSET", "SHIFT_JIS"), kCharsetUtf8);
    return name == "UTF-8" ? kCharsetUtf8 : kCharsetSjis;
  }

  CVelmoraPackFileFactory files_;
  std::filesystem::path savedFolder_;
  int savedCharset_;
  bool entered_ = false;
  bool failed_ = false;
};

void printLogLine(const CGameScope& game, const std::string& line) {
  const std::string text = game.terminalText(line);
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int runDumpCommand(const std::vector<std::string>& args) {
  constexpr const char* kUsage = "dump [-g GAMEDIR] NAME";
  std::string gameDir;
  std::vector<std::string> words;
  // Exactly one scenario name is required.
  if (!takeGameOption(args, gameDir, words) || words.size() != 1) return usage(kUsage);
  CGameScope game(gameDir);
  if (game.failed()) return 1;
  CScenarioStore store(game.files());
  // Store log lines are converted for the terminal; the reference capture of game is valid because
  // store dies first.
  store.setLogSink([&](int, const std::string& line) { printLogLine(game, line); });
  std::string name = game.enginePath(words[0]);
  // The converted name is also the key passed to find below.
  if (store.loadScenario(name)) {
    std::fprintf(stderr, "velmora-tool: %s: cannot open the scenario\n", words[0].c_str());
    return 1;
  }
  const std::string dump = dumpScenario(*store.find(name));
  std::fwrite(dump.data(), 1, dump.size(), stdout);
  return 0;
}

int runCompileCommand(const std::vector<std::string>& args) {
  constexpr const char* kUsage = "compile [-g GAMEDIR] NAME OUT";
  std::string gameDir;
  std::vector<std::string> words;
  if (!takeGameOption(args, gameDir, words) || words.size() != 2) return usage(kUsage);
  std::error_code error;
  // Made absolute before the scope changes folder, so a relative OUT refers to the caller's
  // folder.
  const std::filesystem::path out = std::filesystem::absolute(words[1], error);
  if (error) return usage(kUsage);
  CGameScope game(gameDir);
  if (game.failed()) return 1;
  // The parse result is compiled before any load-time step, so "lua" scripts keep their
  // text and run when the compiled file is loaded.
  std::string name = game.enginePath(words[0]);
  std::string buffer;
  if (readScenarioFile(game.files(), name, buffer)) {
    std::fprintf(stderr, "velmora-tool: %s: cannot open the scenario\n", words[0].c_str());
    return 1;
  }
  const CParsedScenario parsed = parseScenario(buffer, &game.files());
  // Parse errors are printed but do not stop the write or change the exit status.
  for (const std::string& message : parsed.errors) printLogLine(game, name + message);
  const std::string bytes = writeCompiledScenario(parsed.scenario);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after close, so a failure to open, write or flush all give status 1.
  file.close();
  if (!file) {
    std::fprintf(stderr, "velmora-tool: %s: cannot write\n", words[1].c_str());
    return 1;
  }
  return 0;
}

int runLintCommand(const std::vector<std::string>& args) {
  constexpr const char* kUsage = "lint [--json] [-g GAMEDIR | GAMEDIR] [NAME...]";
  std::vector<std::string> rest;
  bool json = false;
  // --json is removed before -g parsing, so it may appear anywhere.
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else {
      rest.push_back(arg);
    }
  }
  std::string gameDir;
  std::vector<std::string> words;
  if (!takeGameOption(rest, gameDir, words)) return usage(kUsage);
  std::error_code error;
  // Without -g, a first word naming a folder becomes the game folder: "lint game start" checks
  // "start" in "game".
  if (gameDir.empty() && !words.empty() && std::filesystem::is_directory(words[0], error)) {
    gameDir = words[0];
    words.erase(words.begin());
  }
  CGameScope game(gameDir);
  if (game.failed()) return 1;
  // Named scenarios narrow the check to them and what they reach; else the whole game.
  TLintOptions options;
  options.fromBoot = words.empty();
  // With no names, looseScenarioFiles runs after the folder change, so it lists the game folder.
  for (const std::string& name : words.empty() ? looseScenarioFiles() : words)
    options.scenarios.push_back(game.enginePath(name));
  const std::vector<TLintFinding> findings = lintGame(game.files(), builtinTagReference(), options);
  const std::string text = formatFindings(
      findings, json, [&game](const std::string& line) { return game.terminalText(line); });
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Any finding at all gives status 1.
  return findings.empty() ? 0 : 1;
}

}  // namespace velmora::tool
