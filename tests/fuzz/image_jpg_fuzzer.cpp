// JPEG decoding of arbitrary bytes, alone and as a colour-plus-alpha pair, into surfaces
// with a picture budget as the surface manager gives them (smaller, to keep runs fast).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/jpg.h"
#include "image/picture_budget.h"
#include "render/memory_surface.h"

namespace {

constexpr int64_t kFuzzPictureBudget = int64_t{16} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CJpg jpg;
  velmora::CBudgetedSurface surface(std::make_shared<velmora::CSurface>(), kFuzzPictureBudget);
  jpg.decode(surface, data, size, nullptr, 0);
  const size_t half = size / 2;
  jpg.decode(surface, data, half, data + half, size - half);
  return 0;
}
