// PNG decoding and comment reading of arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "file/file.h"
#include "image/png.h"
#include "render/memory_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CPng png;
  velmora::CSurface surface;
  png.decode(surface, data, size);
  // The file path (read callback and readComments) through a temporary file.
  const std::string path = "/tmp/velmora_png_fuzz_" + std::to_string(reinterpret_cast<uintptr_t>(&png));
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    velmora::CFile file;
    if (!file.open(path)) {
      png.load(surface, file);
      velmora::CPng::Comments comments;
      png.readComments(file, comments);
    }
    std::remove(path.c_str());
  }
  return 0;
}
