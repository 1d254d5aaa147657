#pragma once
// The folder that holds the save files, from ini.SavePath, ini.SavePathCSIDL and
// ini.NoSave.

#include <string>

namespace velmora {

// Empty SavePath: the game folder. Otherwise the base folder (the game folder for a
// negative CSIDL, else that special folder) joined with SavePath by '\'. The folder
// chain is created unless ini.NoSave. Reads "GameDataPath" and the ini.* keys; the
// result is also the file layer's save folder, below which writes follow no links.
std::string resolveSaveFolder();

}  // namespace velmora
