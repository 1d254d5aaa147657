// PNG decoding and comment reading of arbitrary bytes, into surfaces with a picture budget
// as the surface manager gives them (smaller, to keep runs fast).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "file/file.h"
#include "image/picture_budget.h"
#include "image/png.h"
#include "render/memory_surface.h"

namespace {

constexpr int64_t kFuzzPictureBudget = int64_t{16} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CPng png;
  velmora::CBudgetedSurface surface(std::make_shared<velmora::CSurface>(), kFuzzPictureBudget);
  png.decode(surface, data, size);
  // The file path (read callback and readComments) through a temporary file.
  const std::string path =
      "/tmp/velmora_png_fuzz_" + std::to_string(reinterpret_cast<uintptr_t>(&png));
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
