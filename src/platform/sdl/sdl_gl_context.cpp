#include "platform/sdl/sdl_gl_context.h"

namespace velmora::platform {

namespace {

// Context versions in order of preference: the renderer's shaders come in both dialects.
struct ContextKind {
  int profile;
  int major;
  int minor;
};
constexpr ContextKind kKinds[] = {
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
    {SDL_GL_CONTEXT_PROFILE_ES, 2, 0},
};

}  // namespace

void SdlGlContext::prepareWindow() {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  // Layers are drawn in order without a depth test; the back buffer lives in a texture.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

std::unique_ptr<SdlGlContext> SdlGlContext::create(SDL_Window* window) {
  if (window == nullptr) return nullptr;
  for (const ContextKind& kind : kKinds) {
    // A context that reports a reset (GPU hang, driver update, suspend) lets the renderer
    // notice the loss and make a new one; drivers without robustness get a plain context.
    for (const bool robust : {true, false}) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.profile);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, robust ? SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG : 0);
      SDL_GL_SetAttribute(
          SDL_GL_CONTEXT_RESET_NOTIFICATION,
          robust ? SDL_GL_CONTEXT_RESET_LOSE_CONTEXT : SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
      SDL_GLContext context = SDL_GL_CreateContext(window);
      if (context == nullptr) continue;
      auto made = std::make_unique<SdlGlContext>(window, context);
      if (!made->makeCurrent()) continue;
      // Vertical sync, one interval; drivers that cannot sync simply present at once.
      SDL_GL_SetSwapInterval(1);
      return made;
    }
  }
  return nullptr;
}

SdlGlContext::~SdlGlContext() {
  if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(context_);
}

bool SdlGlContext::makeCurrent() { return SDL_GL_MakeCurrent(window_, context_) == 0; }

void SdlGlContext::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace velmora::platform
