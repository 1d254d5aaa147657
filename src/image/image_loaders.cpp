/*
 * Keeps registered image loaders in order and decodes files opened through the factory's files.
 * loadFile tries the path as given first: loaders listing its extension, then all loaders by
 * content; if it does not open, each loader's extensions are appended in turn and the first name
 * that opens goes to that loader alone.
 */
#include "image/image_loaders.h"

#include <algorithm>

#include "display/surface.h"
#include "file/file.h"

namespace velmora {

namespace {

// The text after the last '.', unless a '\' follows it (a dot in a folder name).
std::string extensionOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return {};
  const size_t sep = path.find_last_of("\\/");
  if (sep != std::string::npos && sep > dot) return {};
  return path.substr(dot + 1);
}

}  // namespace

CImageLoaders::CImageLoaders(std::shared_ptr<CFileFactory> factory)
    : factory_(factory ? std::move(factory) : std::make_shared<CFileFactory>()) {}

void CImageLoaders::getExtensions(std::vector<std::string>& extensions) const {
  extensions.clear();
  std::vector<std::string> part;
  for (const auto& loader : loaders_) {
    loader->getExtensions(part);
    extensions.insert(extensions.end(), part.begin(), part.end());
  }
}

bool CImageLoaders::load(ISurface& surface, CFile& file) {
  for (const auto& loader : loaders_) {
    // Each loader starts at offset 0, since a failed attempt may leave the position anywhere.
    file.seek(0, 0);
    if (!loader->load(surface, file)) return false;
  }
  return true;
}

void CImageLoaders::addLoader(std::shared_ptr<IImageLoader> loader) {
  // Null or already registered loaders are ignored, so a loader is tried at most once per pass.
  if (!loader || std::find(loaders_.begin(), loaders_.end(), loader) != loaders_.end()) return;
  loaders_.push_back(std::move(loader));
}

bool CImageLoaders::loadFile(ISurface& surface, const std::string& path) {
  std::shared_ptr<CFile> file = factory_->create();
  if (!file) return true;
  std::vector<std::string> extensions;
  if (!file->open(path)) {
    const std::string extension = extensionOf(path);
    if (!extension.empty()) {
      for (const auto& loader : loaders_) {
        loader->getExtensions(extensions);
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
          continue;
        }
        file->seek(0, 0);
        if (!loader->load(surface, *file)) return false;
      }
    }
    // Whatever the name says, each loader checks the content signature itself.
    return load(surface, *file);
  }
  for (const auto& loader : loaders_) {
    loader->getExtensions(extensions);
    for (const std::string& extension : extensions) {
      // That result is final: a decode failure here is not retried with another loader or suffix.
      if (!file->open(path + "." + extension)) return loader->load(surface, *file);
    }
  }
  return true;
}

}  // namespace velmora
