#pragma once
// A game window on SDL. Software frames go to the window system's own framebuffer
// (SDL's window surface: shared memory images on X11), so showing them loads no GPU
// driver; a video driver without a framebuffer falls back to an SDL renderer. A GL
// context is made only for the GL renderer.

#include <memory>
#include <vector>

#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl/sdl_gl_context.h"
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
  bool hostsOpenGl() const override { return openGl_; }
  void swapGl() override;
  void releaseGlContext() override;
  void releaseSdl() override;

  Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  // The picture on screen may be gone (exposed, resized, restored): present the next frame
  // whole, even when it equals the last one.
  void markStale() { stale_ = true; }
  // The SdlWindow of an SDL window id, or nullptr.
  static SdlWindow* fromId(Uint32 id);

  enum class Presenter { None, Surface, Renderer };
  // How software frames have been shown so far (None before the first).
  Presenter presenter() const { return presenter_; }

 private:
  // False when the window surface could not be drawn (the frame is then shown whole later).
  bool presentToSurface(SDL_Surface* target, const uint32_t* pixels, int width, int height,
                        int pitch);
  bool updateSurfaceRows(SDL_Surface* target, int top, int bottom);
  // Compares a frame with the copy of the last one and keeps it; false when unchanged, else
  // the band of changed rows (all rows after a change of size or a stale picture).
  bool recordFrame(const uint32_t* pixels, int width, int height, int pitch, int& first, int& last);
  bool presentToRenderer(const uint32_t* pixels, int width, int height, int pitch);
  bool ensureTexture(int width, int height);

  SDL_Window* window_ = nullptr;
  bool openGl_ = false;
  std::unique_ptr<SdlGlContext> glContext_;
  Presenter presenter_ = Presenter::None;
  // The window surface last drawn into: another one (after a resize) is drawn whole.
  SDL_Surface* surface_ = nullptr;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  SDL_Surface* staging_ = nullptr;  // scaled frame for a window surface of another format
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  // The last presented frame when the window surface does not hold it as it is (scaled,
  // converted, or the renderer): an unchanged frame is not presented again, and a changed
  // one sends only its band of changed rows, which keeps a waiting game nearly idle.
  std::vector<uint32_t> shown_;
  int shownWidth_ = 0;
  int shownHeight_ = 0;
  bool stale_ = true;
  SdlRegistration registration_;
};

}  // namespace velmora::platform
