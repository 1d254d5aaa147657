/*
 * Opens game files through the pack lookup, rewriting magic paths first. Example: with "data"
 * registered as "gfx", ":data\x.png" splits at index 5 into name "data" and rest "\x.png" and
 * opens "gfx\x.png".
 */
#include "pack/velmora_pack_file.h"

#include "pack/pack_registry.h"

namespace velmora {

// The new object copies the pack state only when copyState is set.
std::shared_ptr<CFile> CVelmoraPackFile::clone(bool copyState) const {
  auto other = std::make_shared<CVelmoraPackFile>();
  if (copyState) copyPackStateTo(*other);
  return other;
}

bool CVelmoraPackFile::open(const std::string& path) {
  if (path.empty() || path[0] != ':') return openGameFile(path);
  close();
  const std::size_t separator = path.find_first_of("\\/", 1);
  const std::string name =
      path.substr(1, separator == std::string::npos ? std::string::npos : separator - 1);
  // An empty or unregistered name returns true without opening anything, after close() has already
  // run.
  if (name.empty()) return true;
  std::string prefix;
  {
    CPackRegistry& registry = packRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.magicPaths.find(name);
    if (found == registry.magicPaths.end()) return true;
    // The prefix is copied so the lock is released before openGameFile runs.
    prefix = found->second;
  }
  const std::string rest = separator == std::string::npos ? std::string() : path.substr(separator);
  return openGameFile(prefix + rest);
}

std::shared_ptr<CFile> CVelmoraPackFileFactory::create() {
  return std::make_shared<CVelmoraPackFile>();
}

}  // namespace velmora
