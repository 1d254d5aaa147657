#pragma once
// The movie volume setting "s.videovol" (0 to 1000) as the player's attenuation.

#include <cstdint>

namespace velmora {

inline constexpr int32_t kVideoSilentHundredthsDb = -10000;

// Hundredths of a decibel: 1000 or more is full volume (0), 0 or less silent (-10000),
// otherwise floor(log10(v / 1000) x 2000 + 0.5).
int32_t videoVolumeHundredthsDb(int64_t setting);
// The linear gain for samples (0 for silence).
float videoVolumeGain(int32_t hundredthsDb);

}  // namespace velmora
