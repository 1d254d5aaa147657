#pragma once
// Volume (0…1000) and pan (−1000…1000) as the attenuation the output applies, in
// hundredths of a decibel, and that attenuation as a linear amplitude factor.

#include <cstdint>

namespace velmora {

constexpr int32_t kSilentHundredthsDb = -10000;

// 1000 and above → 0; 0 and below → −10000; else 2000 × log10(v / 1000), rounded.
int32_t volumeToHundredthsDb(int32_t volume);
// Positive attenuates the left side, negative the right, by the value's size.
int32_t panToHundredthsDb(int32_t pan);
// −10000 and below are silence.
float hundredthsDbToAmplitude(int32_t hundredthsDb);

}  // namespace velmora
