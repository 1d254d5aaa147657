/*
 * Keeps the software renderer's 32-bit back buffer, together with an inclusive box around every
 * pixel that may be non-zero. writeBackBuffer widens the box, getRow and fill widen it to the
 * whole allocation, create resets it to empty, and clear zeroes only the rows and columns inside
 * it. When a render target is set, clear goes to that target and the box is left alone. Layers
 * hold a weak reference to this renderer. present hands the whole buffer to the window.
 */
#include "render/gdi_renderer.h"

#include <algorithm>
#include <cstring>

#include "config/dynamic_variables.h"
#include "platform/platform.h"
#include "render/gdi_layer.h"

namespace velmora {

bool CGdiRenderer::initialize(IWindow* window) {
  window_ = window;
  int32_t width = 0, height = 0;
  if (window) {
    platform::Size size = window->clientSize();
    // A window with an empty client area is restored and measured again; if it is still empty, no
    // buffer is made.
    if (size.width <= 0 || size.height <= 0) {
      window->restore();
      size = window->clientSize();
    }
    width = size.width;
    height = size.height;
  } else {
    const CDynamicVariables& config = CDynamicVariables::instance();
    width = config.getInt("ini.Width");
    height = config.getInt("ini.Height");
    if (width <= 0 || height <= 0) {
      width = 640;
      height = 480;
    }
  }
  // No buffer is created here; true is the value that capture treats as a failed create.
  if (width <= 0 || height <= 0) return true;
  return create(width, height, kSurfaceRgb32, true);
}

bool CGdiRenderer::initializeOffscreen(int32_t width, int32_t height) {
  window_ = nullptr;
  if (width <= 0 || height <= 0) return true;
  return create(width, height, kSurfaceRgb32, true);
}

// One overrider serves both the surface's and the renderer's clear.
void CGdiRenderer::clear() {
  if (target_) {
    target_->clear();
    return;
  }
  // An empty box (right < left) means that every pixel is already zero.
  if (writtenRight_ < writtenLeft_ || !hasBuffer()) return;
  // For a box from column 10 to column 19, this is 10 pixels × 4 = 40 bytes per row.
  const size_t bytes = static_cast<size_t>(writtenRight_ - writtenLeft_ + 1) * 4;
  for (int32_t y = writtenTop_; y <= writtenBottom_; ++y) {
    std::memset(CSurface::getRow(y) + static_cast<size_t>(writtenLeft_) * 4, 0, bytes);
  }
  writtenRight_ = writtenBottom_ = -1;
  writtenLeft_ = writtenTop_ = 0;
}

uint8_t* CGdiRenderer::writeBackBuffer(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, CSurface::getWidth() - 1);
  bottom = std::min(bottom, CSurface::getHeight() - 1);
  // Example: left -5 and right 700 on a 640-wide buffer clip to 0..639. When the clipped box is
  // empty, nothing is recorded.
  if (right < left || bottom < top) return nullptr;
  if (writtenRight_ < writtenLeft_) {
    writtenLeft_ = left;
    writtenTop_ = top;
    writtenRight_ = right;
    writtenBottom_ = bottom;
  } else {
    writtenLeft_ = std::min(writtenLeft_, left);
    writtenTop_ = std::min(writtenTop_, top);
    writtenRight_ = std::max(writtenRight_, right);
    writtenBottom_ = std::max(writtenBottom_, bottom);
  }
  // The row is the clamped top, so a caller that passed a negative top gets row 0.
  return CSurface::getRow(top);
}

void CGdiRenderer::markAllWritten() {
  writtenLeft_ = writtenTop_ = 0;
  // The allocated size is used instead of the visible one, so a later clear also zeroes any
  // padding.
  writtenRight_ = CSurface::getAllocatedWidth() - 1;
  writtenBottom_ = CSurface::getAllocatedHeight() - 1;
}

uint8_t* CGdiRenderer::getRow(int32_t y) {
  markAllWritten();
  return CSurface::getRow(y);
}

void CGdiRenderer::fill(uint32_t value) {
  CSurface::fill(value);
  markAllWritten();
}

bool CGdiRenderer::create(int32_t width, int32_t height, int32_t format, bool renderTarget) {
  // A new buffer starts zeroed.
  writtenRight_ = writtenBottom_ = -1;
  writtenLeft_ = writtenTop_ = 0;
  return CSurface::create(width, height, format, renderTarget);
}

void CGdiRenderer::setRenderTarget(std::shared_ptr<ISurface> surface) {
  // The back buffer is the null target, also when named through itself.
  if (surface.get() == static_cast<ISurface*>(static_cast<CSurface*>(this))) surface.reset();
  target_ = std::move(surface);
}

void CGdiRenderer::capture(ISurface& surface) {
  // A true result from create counts as failure. Rows that have no pointer are skipped.
  if (surface.create(getWidth(), getHeight(), kSurfaceRgb32, false)) return;
  for (int32_t y = 0; y < getHeight(); ++y) {
    uint8_t* out = surface.getRow(y);
    const uint8_t* in = getRowConst(y);
    if (out && in) std::memcpy(out, in, static_cast<size_t>(getWidth()) * 4);
  }
}

std::shared_ptr<ILayer> CGdiRenderer::createLayer() {
  // weak_from_this is empty unless a shared_ptr owns the renderer.
  return std::make_shared<CGdiLayer>(weak_from_this());
}

std::shared_ptr<ISurface> CGdiRenderer::createSurface() { return std::make_shared<CSurface>(); }

void CGdiRenderer::present() {
  if (!window_ || !hasBuffer()) return;
  // The last argument is the row pitch in pixels, which may exceed the width.
  window_->presentFrame(reinterpret_cast<const uint32_t*>(getRowConst(0)), getWidth(), getHeight(),
                        getAllocatedWidth());
}

bool CGdiRenderer::presentRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  const int32_t l = std::max(0, left), t = std::max(0, top);
  // Example: left -10 and width 100 clip to columns 0..89, so l is 0 and r is 90.
  const int32_t r = std::min(getWidth(), left + width), b = std::min(getHeight(), top + height);
  if (r <= l || b <= t) return false;
  // The platform shows whole frames; a partial update presents the frame it belongs to.
  present();
  return true;
}

}  // namespace velmora
