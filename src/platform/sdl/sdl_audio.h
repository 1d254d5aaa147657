#pragma once
// SDL audio output: one signed 16-bit stereo device whose callback pulls from the mixer.

#include <memory>

#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl/sdl_resources.h"

namespace velmora::platform {

class SdlAudioDevice final : public IAudioDevice, public SdlResource {
 public:
  // Opens the default output; nullptr when it cannot be opened.
  static std::unique_ptr<SdlAudioDevice> open(int sampleRate, AudioPull pull,
                                              std::weak_ptr<SdlResourceRegistry> registry);
  ~SdlAudioDevice() override;
  int sampleRate() const override { return sampleRate_; }
  void close() override;
  void releaseSdl() override { close(); }

  SdlAudioDevice(int sampleRate, AudioPull pull, std::weak_ptr<SdlResourceRegistry> registry)
      : sampleRate_(sampleRate), pull_(std::move(pull)), registration_(std::move(registry), this) {}

 private:
  static void SDLCALL callback(void* self, Uint8* stream, int length);

  int sampleRate_;
  AudioPull pull_;
  SDL_AudioDeviceID device_ = 0;
  SdlRegistration registration_;
};

}  // namespace velmora::platform
