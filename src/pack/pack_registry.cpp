/*
 * Hands out the single process-wide registry, built on first call; clearPackCache and setMagicPath
 * hold its recursive mutex while changing its tables.
 */
#include "pack/pack_registry.h"

#include "file/process_state.h"

namespace velmora {

CPackRegistry& packRegistry() {
  static CPackRegistry registry;
  return registry;
}

void clearPackCache() {
  CPackRegistry& registry = packRegistry();
  std::lock_guard lock(registry.mutex);
  registry.packs.clear();
  registry.missing.clear();
}

void setMagicPath(const std::string& name, const std::string& prefix) {
  CPackRegistry& registry = packRegistry();
  std::lock_guard lock(registry.mutex);
  registry.magicPaths.insert_or_assign(name, prefix);
}

std::string rootPackPath() {
  const std::string& path = packPath();
  // An empty start-up path falls back to the default archive name.
  return path.empty() ? std::string("root.pfs") : path;
}

}  // namespace velmora
