// SDL game window.

#include "platform/sdl/sdl_window.h"

#include <cstdio>
#include <cstring>

namespace velmora::platform {
namespace {

constexpr int kMaxWindowSide = 16384;

int sdlPosition(int value, bool centred) {
  return centred || value == kCentredPosition ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : value;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::create(const WindowDesc& desc,
                                             std::weak_ptr<SdlResourceRegistry> registry) {
  int width = desc.clientWidth;
  int height = desc.clientHeight;
  // A zero size asks for the whole desktop.
  if (width == 0 || height == 0) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return nullptr;
    width = bounds.w;
    height = bounds.h;
  }
  if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide)
    return nullptr;

  Uint32 flags = desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  switch (desc.style) {
    case WindowStyle::Frameless:
      flags |= SDL_WINDOW_BORDERLESS;
      break;
    case WindowStyle::Resizable:
      flags |= SDL_WINDOW_RESIZABLE;
      break;
    case WindowStyle::Fixed:
      break;
  }
  if (desc.openGl) flags |= SDL_WINDOW_OPENGL;
  SDL_Window* window = SDL_CreateWindow(desc.title.c_str(), sdlPosition(desc.x, desc.centred),
                                        sdlPosition(desc.y, desc.centred), width, height, flags);
  if (window == nullptr) {
    std::fprintf(stderr, "velmora: cannot create the window: %s\n", SDL_GetError());
    return nullptr;
  }
  return std::make_unique<SdlWindow>(window, desc.openGl, std::move(registry));
}

SdlWindow::~SdlWindow() { releaseSdl(); }

void SdlWindow::releaseSdl() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (glContext_) SDL_GL_DeleteContext(glContext_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  glContext_ = nullptr;
  window_ = nullptr;
}

void SdlWindow::setTitle(const std::string& utf8) {
  if (window_) SDL_SetWindowTitle(window_, utf8.c_str());
}

void SdlWindow::reshape(int x, int y, int clientWidth, int clientHeight) {
  if (!window_) return;
  if (clientWidth > 0 && clientHeight > 0 && clientWidth <= kMaxWindowSide &&
      clientHeight <= kMaxWindowSide)
    SDL_SetWindowSize(window_, clientWidth, clientHeight);
  SDL_SetWindowPosition(window_, sdlPosition(x, false), sdlPosition(y, false));
}

Size SdlWindow::clientSize() const {
  Size size;
  if (window_) SDL_GetWindowSize(window_, &size.width, &size.height);
  return size;
}

void SdlWindow::setFullScreen(bool on) {
  if (!window_ || on == isFullScreen()) return;
  if (on) {
    // A minimised window is brought back first, then covers the display it is nearest to.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);  // SDL restores the previous place and size
  }
}

bool SdlWindow::isFullScreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::minimize() {
  if (window_) SDL_MinimizeWindow(window_);
}
void SdlWindow::maximize() {
  if (window_) SDL_MaximizeWindow(window_);
}
void SdlWindow::restore() {
  if (window_) SDL_RestoreWindow(window_);
}

void SdlWindow::showCursor(bool visible) {
  if (window_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::warpCursor(int x, int y) {
  if (window_) SDL_WarpMouseInWindow(window_, x, y);
}

bool SdlWindow::ensureTexture(int width, int height) {
  if (renderer_ == nullptr) {
    // No vsync: the frame loop does its own pacing.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
      std::fprintf(stderr, "velmora: no renderer for the window: %s\n", SDL_GetError());
      return true;
    }
  }
  if (texture_ && textureWidth_ == width && textureHeight_ == height) return false;
  if (texture_) SDL_DestroyTexture(texture_);
  textureWidth_ = textureHeight_ = 0;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (texture_ == nullptr) return true;
  textureWidth_ = width;
  textureHeight_ = height;
  return false;
}

namespace {
constexpr const char* kWindowDataKey = "velmora.window";
}  // namespace

SdlWindow::SdlWindow(SDL_Window* window, bool openGl, std::weak_ptr<SdlResourceRegistry> registry)
    : window_(window), openGl_(openGl), registration_(std::move(registry), this) {
  if (window_ != nullptr) SDL_SetWindowData(window_, kWindowDataKey, this);
}

SdlWindow* SdlWindow::fromId(Uint32 id) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  return window ? static_cast<SdlWindow*>(SDL_GetWindowData(window, kWindowDataKey)) : nullptr;
}

void SdlWindow::presentFrame(const uint32_t* pixels, int width, int height, int pitch) {
  // A window hosting the GL renderer presents with swapGl.
  if (glContext_ != nullptr || window_ == nullptr) return;
  if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxWindowSide ||
      height > kMaxWindowSide || pitch < width)
    return;
  const bool sameSize = width == shownWidth_ && height == shownHeight_;
  bool same = !stale_ && sameSize;
  for (int y = 0; same && y < height; ++y) {
    same = std::memcmp(shown_.data() + static_cast<size_t>(y) * width,
                       pixels + static_cast<size_t>(y) * pitch, width * sizeof(uint32_t)) == 0;
  }
  if (same) return;
  if (!sameSize) shown_.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(shown_.data() + static_cast<size_t>(y) * width,
                pixels + static_cast<size_t>(y) * pitch, width * sizeof(uint32_t));
  }
  shownWidth_ = width;
  shownHeight_ = height;
  stale_ = false;
  if (ensureTexture(width, height)) return;
  SDL_UpdateTexture(texture_, nullptr, pixels, pitch * static_cast<int>(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

bool SdlWindow::makeGlContextCurrent() {
  if (!openGl_ || window_ == nullptr || renderer_ != nullptr) return false;
  if (glContext_ == nullptr) {
    glContext_ = SDL_GL_CreateContext(window_);
    if (glContext_ == nullptr) return false;
  }
  return SDL_GL_MakeCurrent(window_, glContext_) == 0;
}

void SdlWindow::swapGl() {
  if (glContext_ != nullptr) SDL_GL_SwapWindow(window_);
}

}  // namespace velmora::platform
