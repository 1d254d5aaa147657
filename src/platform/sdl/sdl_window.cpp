// SDL game window.

#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstdint>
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
  if (desc.openGl) {
    flags |= SDL_WINDOW_OPENGL;
    SdlGlContext::prepareWindow();
  }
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
  if (staging_) SDL_FreeSurface(staging_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  glContext_.reset();
  // The window surface belongs to the window.
  if (window_) SDL_DestroyWindow(window_);
  staging_ = nullptr;
  surface_ = nullptr;
  texture_ = nullptr;
  renderer_ = nullptr;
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
  stale_ = true;
  SDL_SetWindowPosition(window_, sdlPosition(x, false), sdlPosition(y, false));
}

Size SdlWindow::clientSize() const {
  Size size;
  if (window_) SDL_GetWindowSize(window_, &size.width, &size.height);
  return size;
}

void SdlWindow::setFullScreen(bool on) {
  if (!window_ || on == isFullScreen()) return;
  stale_ = true;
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
  stale_ = true;
}
void SdlWindow::restore() {
  if (window_) SDL_RestoreWindow(window_);
  stale_ = true;
}

void SdlWindow::showCursor(bool visible) {
  if (window_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::warpCursor(int x, int y) {
  if (window_) SDL_WarpMouseInWindow(window_, x, y);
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

namespace {

// The first and last rows where two pictures differ (pitches in pixels); false when they
// are equal.
bool changedRows(const uint32_t* a, size_t aPitch, const uint32_t* b, size_t bPitch, int width,
                 int height, int& first, int& last) {
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
  const auto same = [&](int y) {
    return std::memcmp(a + y * aPitch, b + y * bPitch, rowBytes) == 0;
  };
  first = 0;
  while (first < height && same(first)) ++first;
  if (first == height) return false;
  last = height - 1;
  while (last > first && same(last)) --last;
  return true;
}

}  // namespace

void SdlWindow::presentFrame(const uint32_t* pixels, int width, int height, int pitch) {
  // A window hosting the GL renderer presents with swapGl.
  if (glContext_ != nullptr || window_ == nullptr) return;
  if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxWindowSide ||
      height > kMaxWindowSide || pitch < width)
    return;
  if (presenter_ != Presenter::Renderer) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target != nullptr && target->w > 0 && target->h > 0) {
      if (presentToSurface(target, pixels, width, height, pitch)) {
        presenter_ = Presenter::Surface;
      } else {
        stale_ = true;
      }
      return;
    }
    // Once the window surface has worked a failure is passing (a window being resized):
    // the next frame tries again, whole.
    if (presenter_ == Presenter::Surface) {
      stale_ = true;
      return;
    }
    // This video driver has no framebuffer of its own.
    presenter_ = Presenter::Renderer;
  }
  int first = 0;
  int last = 0;
  if (!recordFrame(pixels, width, height, pitch, first, last)) return;
  if (!presentToRenderer(pixels, width, height, pitch)) stale_ = true;
}

bool SdlWindow::recordFrame(const uint32_t* pixels, int width, int height, int pitch, int& first,
                            int& last) {
  const bool sameSize = width == shownWidth_ && height == shownHeight_;
  first = 0;
  last = height - 1;
  if (!stale_ && sameSize &&
      !changedRows(shown_.data(), width, pixels, pitch, width, height, first, last))
    return false;
  if (!sameSize) shown_.resize(static_cast<size_t>(width) * height);
  for (int y = first; y <= last; ++y) {
    std::memcpy(shown_.data() + static_cast<size_t>(y) * width,
                pixels + static_cast<size_t>(y) * pitch, static_cast<size_t>(width) * 4);
  }
  shownWidth_ = width;
  shownHeight_ = height;
  stale_ = false;
  return true;
}

bool SdlWindow::presentToSurface(SDL_Surface* target, const uint32_t* pixels, int width, int height,
                                 int pitch) {
  // SDL makes a new surface when the window changes size; nothing of the old one is shown.
  if (target != surface_ || target->w != surfaceWidth_ || target->h != surfaceHeight_) {
    surface_ = target;
    surfaceWidth_ = target->w;
    surfaceHeight_ = target->h;
    stale_ = true;
  }
  int first = 0;
  int last = height - 1;
  if (target->w == width && target->h == height &&
      target->format->format == SDL_PIXELFORMAT_XRGB8888) {
    // The frame goes to the surface as it is, so the surface itself is the picture on screen
    // that the next frame is compared with; no copy of it is kept.
    if (shownWidth_ != 0) {
      shown_ = {};
      shownWidth_ = shownHeight_ = 0;
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    auto* out = static_cast<uint32_t*>(target->pixels);
    const size_t outPitch = static_cast<size_t>(target->pitch) / sizeof(uint32_t);
    const bool changed =
        stale_ || changedRows(out, outPitch, pixels, pitch, width, height, first, last);
    for (int y = first; changed && y <= last; ++y) {
      std::memcpy(out + y * outPitch, pixels + static_cast<size_t>(y) * pitch,
                  static_cast<size_t>(width) * sizeof(uint32_t));
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (!changed) return true;
    stale_ = false;
    return updateSurfaceRows(target, first, last + 1);
  }

  // Scaled, or a window system of another pixel format: converted through SDL.
  if (!recordFrame(pixels, width, height, pitch, first, last)) return true;
  // The frame's fourth byte is not alpha for the screen: read as XRGB the frame is opaque.
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(pixels), width, height, 32, pitch * static_cast<int>(sizeof(uint32_t)),
      SDL_PIXELFORMAT_XRGB8888);
  if (frame == nullptr) return false;
  bool failed = false;
  int top = first;
  int bottom = last + 1;
  if (target->w == width && target->h == height) {
    SDL_Rect band{0, first, width, last - first + 1};
    failed = SDL_BlitSurface(frame, &band, target, &band) != 0;
  } else {
    // Stretched to the client area with bilinear filtering, which mixes in the rows next
    // to the changed band: those are sent too.
    const int64_t th = target->h;
    top = static_cast<int>(std::max<int64_t>(0, (first - 1) * th / height));
    bottom = static_cast<int>(std::min<int64_t>(th, ((last + 2) * th + height - 1) / height));
    if (target->format->format == SDL_PIXELFORMAT_XRGB8888) {
      failed = SDL_SoftStretchLinear(frame, nullptr, target, nullptr) != 0;
    } else {
      if (staging_ == nullptr || staging_->w != target->w || staging_->h != target->h) {
        if (staging_) SDL_FreeSurface(staging_);
        staging_ =
            SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_XRGB8888);
      }
      SDL_Rect rows{0, top, target->w, bottom - top};
      failed = staging_ == nullptr ||
               SDL_SoftStretchLinear(frame, nullptr, staging_, nullptr) != 0 ||
               SDL_BlitSurface(staging_, &rows, target, &rows) != 0;
    }
  }
  SDL_FreeSurface(frame);
  return !failed && updateSurfaceRows(target, top, bottom);
}

bool SdlWindow::updateSurfaceRows(SDL_Surface* target, int top, int bottom) {
  if (top == 0 && bottom == target->h) return SDL_UpdateWindowSurface(window_) == 0;
  const SDL_Rect rows{0, top, target->w, bottom - top};
  return SDL_UpdateWindowSurfaceRects(window_, &rows, 1) == 0;
}

bool SdlWindow::presentToRenderer(const uint32_t* pixels, int width, int height, int pitch) {
  if (ensureTexture(width, height)) return false;
  SDL_UpdateTexture(texture_, nullptr, pixels, pitch * static_cast<int>(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  return true;
}

bool SdlWindow::ensureTexture(int width, int height) {
  if (renderer_ == nullptr) {
    // No vsync: the frame loop does its own pacing.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) {
      std::fprintf(stderr, "velmora: no renderer for the window: %s\n", SDL_GetError());
      return true;
    }
  }
  if (texture_ && textureWidth_ == width && textureHeight_ == height) return false;
  if (texture_) SDL_DestroyTexture(texture_);
  textureWidth_ = textureHeight_ = 0;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // XRGB like the window surface: the frame's fourth byte does not make it transparent.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (texture_ == nullptr) return true;
  textureWidth_ = width;
  textureHeight_ = height;
  return false;
}

bool SdlWindow::makeGlContextCurrent() {
  // A window that has shown software frames keeps showing them.
  if (!openGl_ || window_ == nullptr || presenter_ != Presenter::None) return false;
  if (glContext_ == nullptr) {
    glContext_ = SdlGlContext::create(window_);
    if (glContext_ == nullptr) return false;
  }
  return glContext_->makeCurrent();
}

void SdlWindow::swapGl() {
  if (glContext_ != nullptr) glContext_->swap();
}

void SdlWindow::releaseGlContext() {
  glContext_.reset();
  // Whatever the context last showed is gone: the next software frame is drawn whole.
  stale_ = true;
}

}  // namespace velmora::platform
