#pragma once
// A game window on SDL: software frames through an SDL_Renderer streaming texture, or a
// GL context for the GL renderer.

#include <memory>

#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl/sdl_resources.h"

namespace velmora::platform {

class SdlWindow final : public IWindow, public SdlResource {
 public:
  // nullptr (with the reason on standard error) when SDL refuses the window.
  static std::unique_ptr<SdlWindow> create(const WindowDesc& desc,
                                           std::weak_ptr<SdlResourceRegistry> registry);
  SdlWindow(SDL_Window* window, bool openGl, std::weak_ptr<SdlResourceRegistry> registry)
      : window_(window), openGl_(openGl), registration_(std::move(registry), this) {}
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

 private:
  bool ensureTexture(int width, int height);

  SDL_Window* window_ = nullptr;
  bool openGl_ = false;
  SDL_GLContext glContext_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  SdlRegistration registration_;
};

}  // namespace velmora::platform
