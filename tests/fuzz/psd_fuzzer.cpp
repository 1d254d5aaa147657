// Photoshop documents of arbitrary bytes: the merged image and the layer pictures.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "file/file.h"
#include "image/psd_loader.h"
#include "render/memory_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The loaders read from a real file, so the bytes are first written to a temporary path named
  // after a stack address.
  const std::string path =
      "/tmp/velmora_psd_fuzz_" + std::to_string(reinterpret_cast<uintptr_t>(&size));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  velmora::CFile file;
  // A false result from open means success; the merged image and the layer list are then both read
  // through this one file object.
  if (!file.open(path)) {
    velmora::CPsdLoader loader;
    velmora::CSurface surface;
    loader.load(surface, file);
    velmora::CPsdLoader::PictureList layers;
    int32_t width = 0;
    int32_t height = 0;
    loader.loadLayers(layers, width, height, file,
                      [] { return std::make_shared<velmora::CSurface>(); });
  }
  // The temporary file is removed whether or not it could be opened.
  std::remove(path.c_str());
  return 0;
}
