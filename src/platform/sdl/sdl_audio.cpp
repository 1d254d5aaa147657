// SDL audio output.

#include "platform/sdl/sdl_audio.h"

#include <cstdio>
#include <cstring>

namespace velmora::platform {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(int sampleRate, AudioPull pull,
                                                     std::weak_ptr<SdlResourceRegistry> registry) {
  if (sampleRate < 8000 || sampleRate > 384000) return nullptr;
  // Audio starts only when a game asks for it, so silent runs never touch the sound server.
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "velmora: no audio: %s\n", SDL_GetError());
    return nullptr;
  }
  auto device = std::make_unique<SdlAudioDevice>(sampleRate, std::move(pull), std::move(registry));
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioDevice::callback;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware wants.
  device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device->device_ == 0) {
    std::fprintf(stderr, "velmora: cannot open audio: %s\n", SDL_GetError());
    return nullptr;
  }
  SDL_PauseAudioDevice(device->device_, 0);
  return device;
}

SdlAudioDevice::~SdlAudioDevice() { close(); }

void SdlAudioDevice::close() {
  if (device_ == 0) return;
  // Returns only after the callback has finished: the mixer is not called again.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SDLCALL SdlAudioDevice::callback(void* self, Uint8* stream, int length) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  std::memset(stream, 0, static_cast<size_t>(length));
  int frames = length / 4;
  if (device->pull_ && frames > 0) device->pull_(reinterpret_cast<int16_t*>(stream), frames);
}

}  // namespace velmora::platform
