#pragma once
// The save files of one engine: the state file of a saved game (any name, and
// "autosave.dat"), the global file "saveg.dat" (global variables, already-read marks) and
// the system file "system.dat" (system variables), with the per-game records a state file
// needs beyond the engine's own fields. A saved game is restored by restarting the
// engine, putting the saved fields back and replaying the recorded tags.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "save/save_container.h"
#include "save/state_records.h"
#include "save/tween_info_serializer.h"
#include "script/script_block.h"
#include "text/font_property.h"

namespace velmora {

class CSerializer;
class CVelmora;

class CSaveData final {
 public:
  using CTweenInfoSerializer = velmora::CTweenInfoSerializer;
  using TagRecords = std::vector<CScriptBlock>;

  // Order of the replay steps that rebuild the screen once the saved fields are back.
  static constexpr int32_t kReplayMessageLayers = 500;
  static constexpr int32_t kReplayLayers = 1000;
  static constexpr int32_t kReplayGlyphs = 1100;
  static constexpr int32_t kReplaySounds = 1200;

  // Registers itself with the engine as its save-file writer and start-up loader, clears
  // its per-game records on every init and adds the engine's own state records (with the
  // Lua host's hook names).
  explicit CSaveData(CVelmora& engine);
  CSaveData(const CSaveData&) = delete;
  CSaveData& operator=(const CSaveData&) = delete;

  // --- per-game records, filled by tag handlers while not replaying ---
  std::map<std::string, TagRecords>& recordedTags() { return recordedTags_; }
  std::map<std::string, std::list<CFontProperty>>& pageStartFonts() { return pageStartFonts_; }
  std::map<std::string, CScriptBlock>& pageProhibit() { return pageProhibit_; }
  std::map<std::string, CScriptBlock>& pendingProhibit() { return pendingProhibit_; }
  std::map<std::string, CScriptBlock>& pageIndent() { return pageIndent_; }
  std::map<std::string, CScriptBlock>& pendingIndent() { return pendingIndent_; }
  void clearRecords();

  // The state file's records; subsystems add theirs (and their replay steps) here.
  CStateRecords& stateRecords() { return records_; }

  // --- saving and loading ---
  // Writes the state file `name` (when not empty) and, when writeGlobal is set or a global
  // variable changed, the global and system files.
  void writeSaveData(bool withBacklog, bool writeGlobal, const std::string& name);
  // Reads `name` from the save folder and puts it in place; true on failure, and then the
  // running game is exactly as it was.
  bool readFile(bool writeGlobalFirst, const std::string& name);
  // Rebuilds the engine from its own state kept in memory (the end of a debug skip), so
  // the screen shows the result without the skipped steps.
  void reloadInMemory();

  // The state record of the running game, and putting one back (true when the stream does
  // not read back; nothing is changed then).
  void serializeState(CSerializer& serializer, bool withBacklog);
  bool deserializeState(CSerializer& serializer);

  bool noSave() const { return noSave_; }
  int32_t lastVersion() const { return lastVersion_; }
  // Whether the last write of any file failed (also told to the scenario in "s.result").
  bool lastWriteFailed() const { return lastWriteFailed_; }
  uint32_t sizeHint(SaveKind kind) const;

 private:
  void addEngineRecords();
  void addRecordRecords();
  void addPlaceholderRecords();
  void addReplaySteps();
  // The message layers' and the key configuration's records, and the message layers' replay.
  void addMessageRecords();
  void addMessageReplaySteps();
  // Compresses and writes one file; false on success.
  bool writeFile(CSerializer& serializer, SaveKind kind, uint32_t& sizeHint,
                 const std::string& name);
  bool applyContents(const TSaveContents& contents, const std::string& name, std::string& error);
  void repairPositions();
  // Empties the layer tree before the saved layers are built again.
  void resetLayerTree();
  // The Lua host's hook `name` with a table whose "file" is file.
  void callHook(std::string& name, const char* label, const std::string& file);
  void logRefused(const std::string& name, const std::string& reason);

  CVelmora& engine_;
  CStateRecords records_;

  std::map<std::string, TagRecords> recordedTags_;
  std::map<std::string, std::list<CFontProperty>> pageStartFonts_;
  std::map<std::string, CScriptBlock> pageProhibit_, pendingProhibit_;
  std::map<std::string, CScriptBlock> pageIndent_, pendingIndent_;
  // The message layers a loaded file had in the tree, put there again by the replay.
  std::vector<std::string> layeredNames_;

  bool noSave_ = false;
  uint32_t stateHint_ = 20480;
  uint32_t globalHint_ = 2048;
  uint32_t systemHint_ = 10240;
  int32_t lastVersion_ = 0;
  bool lastWriteFailed_ = false;
};

// Whether a recorded message tag is one a save file may replay.
bool isReplayedMessageTag(const std::string& name);

}  // namespace velmora
