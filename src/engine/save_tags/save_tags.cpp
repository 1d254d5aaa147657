#include "engine/save_tags/save_tags.h"

#include "engine/save_tags/save_data.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"

namespace velmora {

std::unique_ptr<CSaveData> registerSaveTags(CVelmora& engine) {
  auto saveData = std::make_unique<CSaveData>(engine);
  CSaveData* data = saveData.get();
  engine.registerTag("autosave", [&engine](const CScriptBlock& tag, bool) {
    const std::string allow = tagParam(tag, "allow");
    if (allow == "0" || allow == "1" || allow == "2") {
      engine.modes().autosaveMode = allow[0] - '0';
    }
  });
  engine.registerTag("save", [data](const CScriptBlock& tag, bool) {
    data->writeSaveData(true, true, tagParam(tag, "file"));
  });
  // A file that cannot be loaded leaves the game as it was, without a message to the player.
  engine.registerTag("load", [&engine, data](const CScriptBlock& tag, bool replaying) {
    if (data->readFile(true, tagParam(tag, "file"))) return;
    if (tag.params.count("type") == 0) return;
    CScriptBlock trans = tag;
    trans.name = "trans";
    engine.execute(trans, replaying);
  });
  return saveData;
}

}  // namespace velmora
