#include "app/save_folder.h"

#include "config/dynamic_variables.h"
#include "file/file_functions.h"
#include "file/host_path.h"
#include "file/process_state.h"
#include "platform/platform.h"

namespace velmora {

std::string resolveSaveFolder() {
  const CDynamicVariables& store = CDynamicVariables::instance();
  const std::string gameFolder = store.getString("GameDataPath");
  const std::string savePath = store.getString("ini.SavePath");
  if (savePath.empty()) {
    setSaveFolder(gameFolder);
    return gameFolder;
  }

  const int charset = programCharset();
  const int csidl = store.getInt("ini.SavePathCSIDL");
  std::string base = gameFolder;
  if (csidl >= 0) {
    // A host path: named in the game's charset, but files below it reach the folder
    // itself even when its name has no Shift_JIS form.
    const std::string special = engineNameOfHostPath(platform::specialFolder(csidl), charset);
    // An unknown folder would leave "\SavePath", i.e. the file-system root: keep the
    // saves beside the game instead.
    if (!special.empty()) base = special;
  }
  const std::string folder = base + "\\" + savePath;
  setSaveFolder(folder);

  if (!store.getBool("ini.NoSave")) {
    // Creating a file at the end of the chain creates every missing folder on the way.
    const std::string dummy = folder + "\\dummy";
    if (!createFileForWrite(dummy, nullptr, charset)) removeFile(dummy, charset);
  }
  return folder;
}

}  // namespace velmora
