#pragma once
// A game window on SDL: software frames through an SDL_Renderer streaming texture, or a
// GL context for the GL renderer.

#include <memory>
#include <vector>

#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl/sdl_resources.h"

namespace velmora::platform {

class SdlWindow final : public IWindow, public SdlResource {
 public:
  // nullptr (with the reason on standard error) when SDL refuses the window.
  static std::unique_ptr<SdlWindow> create(const WindowDesc& desc,
                                           std::weak_ptr<SdlResourceRegistry> registry);
  SdlWindow(SDL_Window* window, bool openGl, std::weak_ptr<SdlResourceRegistry> registry);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void setTitle(const std::string& utf8) override;
  void reshape(int x, int y, int clientWidth, int clientHeight) override;
  Size clientSize() const override;
  void setFullScreen(bool on) override;
  bool isFullScreen() const override;
  void minimize() override;
  void maximize() override;
  void restore() override;
  void showCursor(bool visible) override;
  void warpCursor(int x, int y) override;
  void presentFrame(const uint32_t* pixels, int width, int height, int pitch) override;
  bool makeGlContextCurrent() override;
  void swapGl() override;
  void releaseSdl() override;

  Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  // The picture on screen may be gone (exposed, resized, restored): present the next frame
  // even when it equals the last one.
  void markStale() { stale_ = true; }
  // The SdlWindow of an SDL window id, or nullptr.
  static SdlWindow* fromId(Uint32 id);

 private:
  bool ensureTexture(int width, int height);

  SDL_Window* window_ = nullptr;
  bool openGl_ = false;
  SDL_GLContext glContext_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  // The last presented frame: an unchanged frame is not uploaded and presented again,
  // which keeps a waiting game nearly idle with the software renderer.
  std::vector<uint32_t> shown_;
  int shownWidth_ = 0;
  int shownHeight_ = 0;
  bool stale_ = true;
  SdlRegistration registration_;
};

}  // namespace velmora::platform
