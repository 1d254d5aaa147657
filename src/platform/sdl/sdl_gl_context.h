#pragma once
// The OpenGL context of a game window: OpenGL 3.3 core where the driver offers it, else
// OpenGL ES 2.0, swapping on the display's vertical sync.

#include <memory>

#include <SDL.h>

namespace velmora::platform {

class SdlGlContext final {
 public:
  // Framebuffer attributes that must be set before an OpenGL window is created (they choose
  // its visual on X11).
  static void prepareWindow();
  // nullptr when the driver makes neither kind of context.
  static std::unique_ptr<SdlGlContext> create(SDL_Window* window);

  SdlGlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  ~SdlGlContext();
  SdlGlContext(const SdlGlContext&) = delete;
  SdlGlContext& operator=(const SdlGlContext&) = delete;

  // True on success (as SDL reports it).
  bool makeCurrent();
  void swap();

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

}  // namespace velmora::platform
