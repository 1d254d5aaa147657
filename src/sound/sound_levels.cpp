/*
 * Converts between the 0–1000 volume and pan scales and attenuation in hundredths of a decibel;
 * the factor 2000 is 20 dB per decade times 100.
 */
#include "sound/sound_levels.h"

#include <cmath>

namespace velmora {

int32_t volumeToHundredthsDb(int32_t volume) {
  if (volume >= 1000) return 0;
  if (volume <= 0) return kSilentHundredthsDb;
  // Volume 500: 2000 × log10(0.5) ≈ -602.06, rounded to -602, which hundredthsDbToAmplitude turns
  // back into about 0.5.
  return static_cast<int32_t>(std::floor(2000.0 * std::log10(volume / 1000.0) + 0.5));
}

int32_t panToHundredthsDb(int32_t pan) {
  if (pan >= 1000) return 10000;
  if (pan < -999) return -10000;
  if (pan < 0)
    return static_cast<int32_t>(std::floor(2000.0 * std::log10((pan + 1000) / 1000.0) + 0.5));
  if (pan == 0) return 0;
  return static_cast<int32_t>(std::floor(-2000.0 * std::log10((1000 - pan) / 1000.0) + 0.5));
}

float hundredthsDbToAmplitude(int32_t hundredthsDb) {
  if (hundredthsDb <= kSilentHundredthsDb) return 0.0f;
  if (hundredthsDb >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

}  // namespace velmora
