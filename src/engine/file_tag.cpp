// The file tag: copy game data to the host, delete host files, forget cached archives.
#include "engine/engine_tags.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "file/file_copy.h"
#include "file/file_functions.h"
#include "pack/pack_registry.h"

namespace velmora {

// Registers the file tag, whose command parameter picks one action; any other command value,
// including a missing one, does nothing and logs nothing.
void registerFileTag(CVelmora& engine) {
  engine.registerTag("file", [&engine](const CScriptBlock& tag, bool) {
    const std::string command = tagParam(tag, "command");
    if (command == "copy") {
      // Only the two copy failures are logged, at level 1 and naming the tag; a successful copy is
      // silent.
      switch (copyGameFile(engine.files(), tagParam(tag, "src"), tagParam(tag, "dst"),
                           engine.charset())) {
        case FileCopyResult::SourceMissing:
          engine.logTagMessage(1, tag, kFileCopySourceMissingMessage);
          break;
        case FileCopyResult::DestinationFailed:
          engine.logTagMessage(1, tag, kFileCopyDestinationFailedMessage);
          break;
        case FileCopyResult::Ok:
          break;
      }
    } else if (command == "delete") {
      // Nothing is logged here, whatever the removal does.
      removeFile(tagParam(tag, "target"), engine.charset());
    } else if (command == "clear_cache") {
      clearPackCache();
    }
  });
}

}  // namespace velmora
