/*
 * Loads scenario files through a file factory and keeps each one, parsed once, in a map under the
 * name it was opened with; the boolean results use true for failure. parseScenario picks the
 * compiled reader when the buffer carries the compiled signature and the text parser otherwise.
 * loadScenario then runs every "lua" tag's script once and empties it before storing the result.
 */
#include "script/scenario_store.h"

#include "file/file.h"
#include "script/compiled_scenario.h"
#include "script/velmora_parser.h"

namespace velmora {

namespace {

// True when no file object is made or open returns a non-zero result. Otherwise buffer gets the
// file's size in bytes, zero-filled before reading, and is left empty for a non-positive size.
bool readWholeFile(CFileFactory& files, const std::string& name, std::string& buffer) {
  std::shared_ptr<CFile> file = files.create();
  if (!file || file->open(name)) return true;
  const int32_t size = file->getSize();
  buffer.assign(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (!buffer.empty()) {
    // A short read leaves zeros, which end the text early rather than fail the load.
    file->read(buffer.data(), size);
  }
  file->close();
  return false;
}

}  // namespace

bool readScenarioFile(CFileFactory& files, std::string& name, std::string& buffer) {
  if (!readWholeFile(files, name, buffer)) return false;
  const std::string withExtension = name + ".iet";
  if (readWholeFile(files, withExtension, buffer)) return true;
  name = withExtension;
  return false;
}

CParsedScenario parseScenario(const std::string& buffer, CFileFactory* files) {
  CParsedScenario result;
  if (isCompiledScenario(buffer.data(), buffer.size())) {
    readCompiledScenario(buffer.data(), buffer.size(), result.scenario);
    return result;
  }
  CVelmoraParser parser(files);
  parser.setText(buffer.c_str());
  parser.parse();
  result.scenario.tags = std::move(parser.tags());
  result.scenario.labels = std::move(parser.labels());
  result.errors = std::move(parser.errors());
  return result;
}

bool CScenarioStore::loadScenario(std::string& name) {
  // When the file is already loaded under name or name + ".iet", name is set to the stored key and
  // nothing is read again.
  if (scenarios_.count(name) != 0) return false;
  if (scenarios_.count(name + ".iet") != 0) {
    name += ".iet";
    return false;
  }
  std::string key = name;
  std::string buffer;
  if (readScenarioFile(*files_, key, buffer)) return true;
  CParsedScenario parsed = parseScenario(buffer, files_);
  for (CScriptBlock& tag : parsed.scenario.tags) {
    if (tag.name != "lua") continue;
    // A lua tag without a script parameter gets an empty one here.
    std::string& script = tag.params["script"];
    if (lua_) {
      if (std::optional<std::string> error = lua_(script)) {
        if (log_) log_(1, key + "(" + std::to_string(tag.line) + "): [Lua] " + *error);
      }
    }
    script.clear();
  }
  scenarios_[key] = std::make_unique<CScenario>(std::move(parsed.scenario));
  if (log_) {
    // Errors already begin with "(line): ", so a logged line reads like "a.iet(12): message".
    for (const std::string& error : parsed.errors) log_(1, key + error);
  }
  name = key;
  return false;
}

const CScenario* CScenarioStore::find(const std::string& name) const {
  auto it = scenarios_.find(name);
  return it == scenarios_.end() ? nullptr : it->second.get();
}

CScenario* CScenarioStore::find(const std::string& name) {
  auto it = scenarios_.find(name);
  return it == scenarios_.end() ? nullptr : it->second.get();
}

}  // namespace velmora
