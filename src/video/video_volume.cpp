/*
 * Maps the 0 to 1000 volume setting to hundredths of a decibel, and those back to a linear sample
 * gain.
 */
#include "video/video_volume.h"

#include <cmath>

namespace velmora {

int32_t videoVolumeHundredthsDb(int64_t setting) {
  if (setting >= 1000) return 0;
  if (setting <= 0) return kVideoSilentHundredthsDb;
  // Example: 500 gives log10(0.5) x 2000 = -602.06, then plus 0.5 and floor gives -602.
  return static_cast<int32_t>(
      std::floor(std::log10(static_cast<double>(setting) / 1000.0) * 20.0 * 100.0 + 0.5));
}

float videoVolumeGain(int32_t hundredthsDb) {
  if (hundredthsDb <= kVideoSilentHundredthsDb) return 0.0f;
  // Example: -602 gives 10^(-0.301), which is about 0.5.
  return static_cast<float>(std::pow(10.0, static_cast<double>(hundredthsDb) / 2000.0));
}

}  // namespace velmora
