// The file tag: copy game data to the host, delete host files, forget cached archives.
#include "engine/engine_tags.h"
#include "engine/velmora.h"
#include "file/file_copy.h"
#include "file/file_functions.h"
#include "file/pack/pack_registry.h"

namespace velmora {

namespace {
std::string param(const CScriptBlock& tag, const char* key) {
  const auto found = tag.params.find(key);
  return found == tag.params.end() ? std::string() : found->second;
}
}  // namespace

void registerFileTag(CVelmora& engine) {
  engine.registerTag("file", [&engine](const CScriptBlock& tag, bool) {
    const std::string command = param(tag, "command");
    if (command == "copy") {
      switch (
          copyGameFile(engine.files(), param(tag, "src"), param(tag, "dst"), engine.charset())) {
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
      removeFile(param(tag, "target"), engine.charset());
    } else if (command == "clear_cache") {
      clearPackCache();
    }
  });
}

}  // namespace velmora
