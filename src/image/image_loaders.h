#pragma once
// The registry of image formats: picks a loader by extension, by trying extensions for
// names written without one, and by content signature.

#include <memory>
#include <string>
#include <vector>

#include "image/image_loader.h"

namespace velmora {

class CFileFactory;

class CImageLoaders : public IImageLoader {
 public:
  explicit CImageLoaders(std::shared_ptr<CFileFactory> factory);
  ~CImageLoaders() override = default;

  // Every extension of every registered loader, in registration order.
  void getExtensions(std::vector<std::string>& extensions) const override;
  // Offers the open file to each loader in order; the first success ends the call.
  bool load(ISurface& surface, CFile& file) override;
  // Appends the loader unless that very object is registered already.
  void addLoader(std::shared_ptr<IImageLoader> loader);
  // Opens path (trying the registered extensions when it does not exist) and decodes it.
  virtual bool loadFile(ISurface& surface, const std::string& path);

  const std::vector<std::shared_ptr<IImageLoader>>& getLoaders() const { return loaders_; }
  const std::shared_ptr<CFileFactory>& getFileFactory() const { return factory_; }

 private:
  std::shared_ptr<CFileFactory> factory_;
  std::vector<std::shared_ptr<IImageLoader>> loaders_;
};

}  // namespace velmora
