#pragma once
// Process-wide pack state: loaded archives, paths known to be missing, magic names.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "pack/pack_file.h"

namespace velmora {

struct CPackRegistry {
  // The surface loader thread opens files too; one lock guards everything here.
  std::recursive_mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<CPackFile::CPackFileInfo>> packs;
  std::unordered_set<std::string> missing;
  std::map<std::string, std::string> magicPaths;
};

CPackRegistry& packRegistry();

// The "clear_cache" command: forgets loaded archives and missing paths. Open entries
// keep their archive alive.
void clearPackCache();
// Registers a magic name: ":name\rest" opens prefix + "\rest".
void setMagicPath(const std::string& name, const std::string& prefix);
// The archive searched first: the start-up pack path, "root.pfs" before start-up sets it.
std::string rootPackPath();

}  // namespace velmora
