/*
 * Maps an intro file's name to its loop body's path, then opens that body with a fresh decoder
 * over a clone of the intro's file; any failure gives null.
 */
#include "sound/loop_companion.h"

#include "file/file.h"
#include "file/file_name.h"
#include "sound/sound.h"

namespace velmora {

std::string loopCompanionPath(const std::string& name) {
  const CFileName path(name);
  std::string stem = path.getPathWithoutExtension();
  // E.g. "bgm/title_a.ogg": stem "bgm/title_a" becomes "bgm/title", giving "bgm/title_b.ogg".
  if (stem.size() < 2 || stem.compare(stem.size() - 2, 2, "_a") != 0) return {};
  stem.resize(stem.size() - 2);
  return stem + "_b." + path.getExtension();
}

std::shared_ptr<ISound> openLoopCompanion(const CFile& file,
                                          const std::function<std::shared_ptr<ISound>()>& make) {
  const std::string path = loopCompanionPath(file.getName());
  if (path.empty()) return nullptr;
  std::shared_ptr<CFile> other = file.clone(false);
  if (!other) return nullptr;
  // The clone opens the body's path with the same charset as the intro's file.
  other->setCharset(file.getCharset());
  if (other->open(path)) return nullptr;
  std::shared_ptr<ISound> sound = make();
  if (!sound || sound->open(std::move(other))) return nullptr;
  return sound;
}

}  // namespace velmora
