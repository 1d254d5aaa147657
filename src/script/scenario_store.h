#pragma once
// Loads scenario files on demand (text or compiled) and keeps them by name for the life
// of the engine.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/scenario.h"

namespace velmora {

class CFileFactory;

// A freshly parsed file: the scenario plus the parser's "(line): message" errors.
struct CParsedScenario {
  CScenario scenario;
  std::vector<std::string> errors;
};

// Opens name, else name + ".iet" (then name is changed to it), and reads the whole file.
// The buffer holds the file followed by a zero byte. True on failure.
bool readScenarioFile(CFileFactory& files, std::string& name, std::string& buffer);
// Parses a zero-terminated buffer as compiled ("VSB") or text; "tag.ini" comes from files.
CParsedScenario parseScenario(const std::string& buffer, CFileFactory* files);

class CScenarioStore final {
 public:
  // level 1 error, 2 warning, 3 information.
  using LogSink = std::function<void(int level, const std::string& message)>;
  // Runs a Lua chunk; the error text, or none when it ran.
  using LuaRunner = std::function<std::optional<std::string>(const std::string& code)>;

  explicit CScenarioStore(CFileFactory& files) : files_(&files) {}

  void setFileFactory(CFileFactory& files) { files_ = &files; }
  void setLogSink(LogSink sink) { log_ = std::move(sink); }
  // Without a runner, "lua" scripts are not run (they are still emptied).
  void setLuaRunner(LuaRunner runner) { lua_ = std::move(runner); }

  // Loads name unless it is loaded; on success name becomes the key it is stored under.
  // True when neither name nor name + ".iet" can be opened.
  bool loadScenario(std::string& name);
  // The scenario stored under exactly this key, or null.
  const CScenario* find(const std::string& name) const;
  CScenario* find(const std::string& name);
  // Forgets every loaded file (debug reload).
  void clear() { scenarios_.clear(); }

 private:
  CFileFactory* files_;
  LogSink log_;
  LuaRunner lua_;
  std::unordered_map<std::string, std::unique_ptr<CScenario>> scenarios_;
};

}  // namespace velmora
