#pragma once
// The SDL back end: real clock, windows, events, dialogs, clipboard and audio.

#include <cstdint>

#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl/sdl_input_state.h"
#include "platform/sdl/sdl_resources.h"

namespace velmora::platform {

class SdlClock final : public IClock {
 public:
  uint32_t now() const override;
  void sleep(uint32_t ms) override { SDL_Delay(ms); }
};

class SdlPlatform final : public IPlatform {
 public:
  // Starts SDL video and events; nullptr when SDL cannot start.
  static std::unique_ptr<SdlPlatform> create();
  SdlPlatform() = default;
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  bool isHeadless() const override { return false; }
  IClock& clock() override { return clock_; }
  void endFrame() override { ++frame_; }
  uint64_t frameIndex() const override { return frame_; }

  std::unique_ptr<IWindow> createWindow(const WindowDesc& desc) override;
  Size desktopSize() const override;
  bool pollEvent(Event& out) override;

  void messageBox(const std::string& textUtf8, const std::string& captionUtf8,
                  MessageIcon icon) override;
  std::string clipboardText() override;
  void setClipboardText(const std::string& utf8) override;
  void setTextInput(bool on, int x, int y, int w, int h) override;
  std::unique_ptr<IAudioDevice> openAudio(int sampleRate, AudioPull pull) override;
  IInputDevices* inputDevices() override { return &input_; }

  // Translates one SDL event; false when the engine has no use for it.
  bool translate(const SDL_Event& e, Event& out) const;

 private:
  SDL_Window* lastWindow() const { return windowId_ ? SDL_GetWindowFromID(windowId_) : nullptr; }

  SdlClock clock_;
  uint64_t frame_ = 0;
  Uint32 windowId_ = 0;  // the most recent window: parent of message boxes
  std::shared_ptr<SdlResourceRegistry> resources_ = std::make_shared<SdlResourceRegistry>();
  SdlInputDevices input_{[this] { return lastWindow(); }, resources_};
};

}  // namespace velmora::platform
