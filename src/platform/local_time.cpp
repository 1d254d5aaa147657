#include "platform/local_time.h"

#include <time.h>

namespace velmora::platform {

bool localTime(std::time_t seconds, std::tm& out) {
  // localtime_r, not localtime: the loader thread may ask at the same time.
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return true;
  out = local;
  return false;
}

}  // namespace velmora::platform
