/*
 * Each format loader builds a fresh decoder for every attempt, and the chain tries loaders in the
 * order they were added; the first success wins. openFile makes three passes over one file object:
 * loaders matching the extension, then every loader, then the path with each loader's extensions
 * appended.
 */
#include "sound/sound_loaders.h"

#include <algorithm>

#include "file/file.h"
#include "file/file_name.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace velmora {

namespace {

template <typename Decoder>
bool openWith(std::shared_ptr<ISound>& out, const std::shared_ptr<CFile>& file) {
  // The decoder is kept only when open succeeds, so a failed attempt leaves out empty.
  out.reset();
  auto sound = std::make_shared<Decoder>();
  if (sound->open(file)) return true;
  out = std::move(sound);
  return false;
}

}  // namespace

bool CVorbisLoader::openSound(std::shared_ptr<ISound>& out, const std::shared_ptr<CFile>& file) {
  return openWith<CVorbis>(out, file);
}

bool CWaveLoader::openSound(std::shared_ptr<ISound>& out, const std::shared_ptr<CFile>& file) {
  return openWith<CWave>(out, file);
}

CSoundLoaders::CSoundLoaders(std::shared_ptr<CFileFactory> files) : files_(std::move(files)) {
  // A null factory is replaced by a default one, so openFile always has a factory to use.
  if (!files_) files_ = std::make_shared<CFileFactory>();
}

std::shared_ptr<CSoundLoaders> CSoundLoaders::makeDefault(std::shared_ptr<CFileFactory> files) {
  auto chain = std::make_shared<CSoundLoaders>(std::move(files));
  chain->addLoader(std::make_shared<CVorbisLoader>());
  chain->addLoader(std::make_shared<CWaveLoader>());
  return chain;
}

bool CSoundLoaders::openSound(std::shared_ptr<ISound>& out, const std::shared_ptr<CFile>& file) {
  out.reset();
  for (const auto& loader : loaders_) {
    if (!loader->openSound(out, file)) return false;
  }
  return true;
}

bool CSoundLoaders::addLoader(std::shared_ptr<ISoundLoader> loader) {
  if (!loader) return true;
  // Duplicates are detected by pointer identity.
  if (std::find(loaders_.begin(), loaders_.end(), loader) == loaders_.end())
    loaders_.push_back(std::move(loader));
  return false;
}

bool CSoundLoaders::openFile(std::shared_ptr<ISound>& out, const std::string& path) {
  out.reset();
  std::shared_ptr<CFile> file = files_->create();
  if (!file) return true;
  if (!file->open(path)) {
    const std::string extension = CFileName(path).getExtension();
    if (!extension.empty()) {
      for (const auto& loader : loaders_) {
        const auto extensions = loader->getExtensions();
        // The match is exact: "ogg" and "OGG" are listed, so "Ogg" reaches only the every-loader
        // pass.
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end() &&
            !loader->openSound(out, file))
          return false;
      }
    }
    if (!openSound(out, file)) return false;
  }
  for (const auto& loader : loaders_) {
    for (const std::string& extension : loader->getExtensions()) {
      // With the default chain, "se/click" tries "se/click.ogg", ".OGG", ".wav" and ".WAV" in
      // turn. This pass also runs when the plain path opened but no loader took it.
      if (file->open(path + "." + extension)) continue;
      if (!loader->openSound(out, file)) return false;
    }
  }
  out.reset();
  return true;
}

}  // namespace velmora
