// MJA videos from arbitrary bytes: the index is read, the first frame decoded, and every
// frame asked for in turn on a clock that moves one frame a call, into a surface with a
// picture budget as the surface manager gives them (smaller, to keep runs fast).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "font_memory_file.h"
#include "image/picture_budget.h"
#include "render/memory_surface.h"
#include "video/mja.h"

namespace {

constexpr int64_t kFuzzPictureBudget = int64_t{16} << 20;
constexpr int kMaxUpdates = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  auto file = std::make_shared<velmora::fuzz::CBufferFile>(bytes, ".mja");
  if (file->open("movie.mja")) return 0;
  auto surface = std::make_shared<velmora::CBudgetedSurface>(std::make_shared<velmora::CSurface>(),
                                                             kFuzzPictureBudget);
  uint32_t now = 1000;
  velmora::CMja video([&now] { return now; });
  bool completed = false;
  video.setCompletion([&completed] { completed = true; });
  if (video.open(file, surface, false)) return 0;
  // A video that opened has a picture; the clock reaches its end within the updates
  // whenever it is short enough, and the end is reported exactly then.
  if (video.shownFrame() != 0) __builtin_trap();
  for (int i = 0; i < kMaxUpdates && video.isPlaying(); ++i) {
    video.update();
    now += 1000;
  }
  if (video.isPlaying() == completed) __builtin_trap();
  return 0;
}
