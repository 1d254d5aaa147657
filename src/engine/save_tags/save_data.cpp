/*
 * Writes and reads the engine's three save files through the save container. The state file holds
 * what CStateRecords gathers. The global file holds the already-read marks (key 1) and the g.
 * variables (key 2), and the system file the s. variables (key 1). Writing fills a buffer whose
 * chunk size follows a per-kind hint, then encodes and writes durably. Reading decodes, checks
 * that every field read back, and only then changes the running game: a state load restarts the
 * engine, applies the read steps, repairs carets and replays the recorded tags.
 */
#include "engine/save_tags/save_data.h"

#include <set>
#include <utility>

#include "config/dynamic_variables.h"
#include "engine/lua_bindings/lua_bindings.h"
#include "engine/velmora.h"
#include "save/save_file_io.h"
#include "stream/serializer.h"

namespace velmora {

namespace {

constexpr const char* kGlobalFile = "saveg.dat";
constexpr const char* kSystemFile = "system.dat";
constexpr const char* kWriteFailed = "セーブデータを書き込めませんでした file:%s (%s)";
constexpr const char* kReadRefused = "セーブデータを読み込めませんでした file:%s (%s)";
constexpr const char* kRepaired = "ロードデータを自己修復しました file:%s index:%d->%lu";
constexpr const char* kRepairFailed = "ロードデータの自己修復に失敗しました file:%s index:%d";
// No scenario has this many tags; a mark beyond it would only make the set enormous.
constexpr int32_t kMaxAlreadyReadIndex = 1 << 24;

using AlreadyReadMap = std::map<std::string, std::vector<int32_t>>;

std::unique_ptr<CSerializer> makeWriter(uint32_t sizeHint) {
  auto stream = std::make_shared<CBinaryStream>();
  // The hint is capped at 1<<30 before the cast, so the chunk size always fits a positive int32_t.
  stream->setChunkSize(static_cast<int32_t>(std::min<uint32_t>(sizeHint, 1u << 30)));
  return std::make_unique<CSerializer>(std::move(stream));
}

}  // namespace

CSaveData::CSaveData(CVelmora& engine)
    : engine_(engine), noSave_(CDynamicVariables::instance().getBool("ini.NoSave")) {
  registerTweenInfoSerializer();
  addEngineRecords();
  addPlaceholderRecords();
  addRecordRecords();
  addMessageRecords();
  addReplaySteps();
  addMessageReplaySteps();
  engine_.hooks().setSaveDataWriter(
      [this](bool withBacklog, bool writeGlobal, const std::string& name) {
        writeSaveData(withBacklog, writeGlobal, name);
      });
  // The global file is read before the system file; readFile only logs a failure, so a missing
  // first file does not stop the second.
  engine_.hooks().setSaveDataLoader([this] {
    readFile(false, kGlobalFile);
    readFile(false, kSystemFile);
  });
  engine_.hooks().addResetStep([this](bool) { clearRecords(); });
}

void CSaveData::clearRecords() {
  recordedTags_.clear();
  pageStartFonts_.clear();
  pageProhibit_.clear();
  pendingProhibit_.clear();
  pageIndent_.clear();
  pendingIndent_.clear();
  layeredNames_.clear();
}

uint32_t CSaveData::sizeHint(SaveKind kind) const {
  switch (kind) {
    case SaveKind::kGlobal:
      return globalHint_;
    case SaveKind::kSystem:
      return systemHint_;
    default:
      return stateHint_;
  }
}

void CSaveData::writeSaveData(bool withBacklog, bool writeGlobal, const std::string& name) {
  CVelmoraVariables& vars = engine_.variables();
  if (!name.empty()) {
    callHook(engine_.lua().hookNames().save, "onSave", name);
    auto serializer = makeWriter(stateHint_);
    serializeState(*serializer, withBacklog);
    writeFile(*serializer, SaveKind::kState, stateHint_, name);
  }
  // The system file has no dirty flag of its own: it is written only together with the global
  // file.
  if (!writeGlobal && !vars.globalDirty()) return;
  auto global = makeWriter(globalHint_);
  AlreadyReadMap marks;
  const CAlreadyRead& read = engine_.alreadyRead();
  for (const std::string& file : read.files()) {
    const std::set<int32_t> indices = read.indices(file);
    marks.emplace(file, std::vector<int32_t>(indices.begin(), indices.end()));
  }
  global->write(marks, 1);
  vars.exportPrefix(*global, 2, "g.");
  // A global file that did not reach the disk stays due, so the next chance writes it.
  if (!writeFile(*global, SaveKind::kGlobal, globalHint_, kGlobalFile)) vars.setGlobalDirty(false);
  auto system = makeWriter(systemHint_);
  vars.exportPrefix(*system, 1, "s.");
  writeFile(*system, SaveKind::kSystem, systemHint_, kSystemFile);
}

bool CSaveData::writeFile(CSerializer& serializer, SaveKind kind, uint32_t& sizeHint,
                          const std::string& name) {
  // With ini.NoSave set, nothing is written and the success value comes back, so nothing is logged
  // or put in s.result.
  if (noSave_) return false;
  // Without a save folder (tools, tests) there is nowhere to write.
  const std::string folder = CDynamicVariables::instance().getString("SaveDataPath");
  if (folder.empty()) return false;
  const std::shared_ptr<CMemory> buffer = serializer.finish();
  std::vector<uint8_t> bytes;
  std::string error;
  // A failure in either encoding or the disk write ends here; the message goes to the log and to
  // s.result.
  if (encodeSaveContainer(kind, buffer, bytes, error) ||
      writeSaveFileDurably(folder, name, bytes, engine_.charset(), error)) {
    lastWriteFailed_ = true;
    engine_.log(1, kWriteFailed, name.c_str(), error.c_str());
    engine_.variables().setString("s.result", "save failed: " + name + ": " + error);
    return true;
  }
  lastWriteFailed_ = false;
  // The hint only grows, doubling until it covers this file or reaches 1<<30. A 50000-byte state
  // file takes the state hint from 20480 to 40960 to 81920.
  const uint32_t length = buffer ? static_cast<uint32_t>(buffer->size()) : 0;
  while (sizeHint < length && sizeHint < (1u << 30)) sizeHint *= 2;
  return false;
}

bool CSaveData::readFile(bool writeGlobalFirst, const std::string& name) {
  // With writeGlobalFirst, the global and system files are written before anything is read.
  if (writeGlobalFirst) writeSaveData(false, true, "");
  const std::string folder = CDynamicVariables::instance().getString("SaveDataPath");
  if (folder.empty()) return true;
  std::vector<uint8_t> bytes;
  std::string error;
  if (readSaveFile(folder, name, engine_.charset(), bytes, error)) {
    // A missing file is the normal first start, not worth a line.
    if (error != "cannot be opened") logRefused(name, error);
    return true;
  }
  TSaveContents contents;
  // Decoding and applying both report through error; either failure is logged and leaves
  // lastVersion_ untouched.
  if (decodeSaveContainer(bytes.data(), bytes.size(), contents, error) ||
      applyContents(contents, name, error)) {
    logRefused(name, error);
    return true;
  }
  lastVersion_ = contents.version;
  callHook(engine_.lua().hookNames().load, "onLoad", name);
  return false;
}

bool CSaveData::applyContents(const TSaveContents& contents, const std::string& name,
                              std::string& error) {
  CSerializer serializer;
  serializer.beginRead(contents.format, contents.stream);
  switch (contents.kind) {
    case SaveKind::kState:
      if (deserializeState(serializer)) {
        error = "the saved state does not read back";
        return true;
      }
      return false;
    case SaveKind::kGlobal: {
      AlreadyReadMap marks;
      // read returns false on success, so hasMarks is true only when key 1 is present; a file
      // without it keeps the current marks.
      const bool hasMarks = !serializer.read(marks, 1);
      CVelmoraVariables staged;
      staged.importMap(serializer, 2);
      // A short read anywhere refuses the file before the running marks or variables are touched.
      if (serializer.stream()->shortReads() != 0) {
        error = "the global data does not read back";
        return true;
      }
      if (hasMarks) {
        CAlreadyRead& read = engine_.alreadyRead();
        read.clear();
        for (const auto& [file, indices] : marks) {
          for (const int32_t index : indices) {
            // Out-of-range indices are dropped one by one; the file's other marks still go in.
            if (index >= 0 && index < kMaxAlreadyReadIndex) read.insert(file, index);
          }
        }
      }
      // Loaded variables are merged. Each one in the file is set as a string, and the others keep
      // their values. The dirty flag is put back, so a load alone does not cause a global write.
      CVelmoraVariables& vars = engine_.variables();
      const bool dirty = vars.globalDirty();
      for (const auto& [key, value] : staged.map())
        vars.findOrInsert(key).setString(value.toString());
      vars.setGlobalDirty(dirty);
      return false;
    }
    case SaveKind::kSystem: {
      CVelmoraVariables staged;
      staged.importMap(serializer, 1);
      if (serializer.stream()->shortReads() != 0) {
        error = "the system data does not read back";
        return true;
      }
      CVelmoraVariables& vars = engine_.variables();
      for (const auto& [key, value] : staged.map())
        vars.findOrInsert(key).setString(value.toString());
      return false;
    }
  }
  (void)name;
  error = "unknown kind of save file";
  return true;
}

void CSaveData::serializeState(CSerializer& serializer, bool withBacklog) {
  // A later load finds the positions again by the tags they pointed at.
  auto keepBlock = [this](CVelmora::CCaret& caret) {
    const CScenario* scenario = engine_.scenarios().find(caret.file);
    if (scenario == nullptr) return;
    if (caret.index >= 0 && static_cast<std::size_t>(caret.index) < scenario->tags.size()) {
      caret.block = scenario->tags[static_cast<std::size_t>(caret.index)];
    } else {
      caret.block = {};
    }
  };
  // The stack's carets first, then the current one; all are filled before the records are written,
  // so the records carry the blocks.
  for (CVelmora::CCaret& caret : engine_.mutableCallStack()) keepBlock(caret);
  keepBlock(engine_.caret());
  records_.write(serializer, withBacklog);
}

bool CSaveData::deserializeState(CSerializer& serializer) {
  // Everything is read and checked before the running game is touched.
  std::vector<CStateRecords::Apply> steps = records_.read(serializer);
  if (serializer.stream()->shortReads() != 0) return true;
  // The rebuild starts only after a clean read: engine restart, empty layer tree, the saved
  // fields, repaired carets, then the replay in the restoring state.
  engine_.init(true);
  resetLayerTree();
  for (const auto& step : steps) step();
  repairPositions();
  engine_.setState(CVelmora::kRestoring);
  records_.replay();
  engine_.restoreState();
  // A loaded game never starts in a running mode.
  engine_.setAutoMode(false, false);
  engine_.setCommandSkip(false, false);
  engine_.modes().controlSkip = false;
  engine_.variables().setInt("s.status.controlskip", 0);
  return false;
}

void CSaveData::repairPositions() {
  auto repair = [this](CVelmora::CCaret& caret) {
    // A caret whose block has a line below 1 is not checked.
    if (caret.block.line < 1) return;
    std::string file = caret.file;
    // The scenario is loaded first; if that fails, the caret stays as saved.
    if (engine_.scenarios().loadScenario(file)) return;
    const CScenario* scenario = engine_.scenarios().find(file);
    if (scenario == nullptr) return;
    const auto& tags = scenario->tags;
    const bool inside = caret.index >= 0 && static_cast<std::size_t>(caret.index) < tags.size();
    if (inside && tags[static_cast<std::size_t>(caret.index)] == caret.block) return;
    if (inside) {
      // When the scenario changed, the first equal tag wins. A caret saved at 40 whose tag now
      // sits at 42 moves to 42 and logs 40->42. An index past the end is not searched and is
      // logged as a failed repair, like a tag found nowhere.
      for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i] == caret.block) {
          engine_.log(1, kRepaired, caret.file.c_str(), caret.index, static_cast<unsigned long>(i));
          caret.index = static_cast<int32_t>(i);
          return;
        }
      }
    }
    engine_.log(1, kRepairFailed, caret.file.c_str(), caret.index);
  };
  for (CVelmora::CCaret& caret : engine_.mutableCallStack()) repair(caret);
  repair(engine_.caret());
}

void CSaveData::reloadInMemory() {
  // The keyed layout, not the bare one: it reads back whatever order the objects'
  // readers ask for their fields in.
  auto serializer = makeWriter(stateHint_);
  // The backlog is included. The buffer is read back at once with format 0 through the same
  // deserializeState a file load uses, and its result is not checked.
  serializeState(*serializer, true);
  std::shared_ptr<CMemory> buffer = serializer->finish();
  CSerializer reader;
  reader.beginRead(0, buffer);
  deserializeState(reader);
  std::string& hook = engine_.lua().hookNames().debugSkipOut;
  callLuaHook(engine_, hook, "luaOnDebugSkipOut");
}

void CSaveData::callHook(std::string& name, const char* label, const std::string& file) {
  callLuaHook(engine_, name, label, {{"file", file}});
}

void CSaveData::logRefused(const std::string& name, const std::string& reason) {
  engine_.log(1, kReadRefused, name.c_str(), reason.c_str());
}

}  // namespace velmora
