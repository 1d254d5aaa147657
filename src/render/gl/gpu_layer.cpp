/*
 * Draws a bitmap layer through the GPU renderer as one quad. onDraw checks the surface and target,
 * applies the colour key in layer mode 3, clips the source rectangle, gets sampleable fore and
 * mask surfaces through drawable, and hands a GpuDraw with the effect settings and mapped corners
 * to the renderer. Surfaces made outside the renderer are copied on every draw into staging
 * surfaces that the layer keeps and reuses.
 */
#include "render/gl/gpu_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/gl/gpu_renderer.h"
#include "render/gl/gpu_surface.h"
#include "render/source_rect.h"

namespace velmora {

std::shared_ptr<IDisplayObject> CGpuLayer::clone(bool copyState) const {
  auto copy = std::make_shared<CGpuLayer>(renderer_);
  if (copyState) copy->copyLayerStateFrom(*this);
  return copy;
}

void CGpuLayer::applyColorKey(ISurface& surface) {
  if (surface.getFormat() == kSurfaceGray8) return;
  const uint32_t key = static_cast<uint32_t>(getColorKey()) & 0x00FFFFFFu;
  for (int32_t y = 0; y < surface.getHeight(); ++y) {
    uint8_t* row = surface.getRow(y);
    if (!row) return;
    for (int32_t x = 0; x < surface.getWidth(); ++x) {
      uint32_t px;
      std::memcpy(&px, row + x * 4, 4);
      // Only the low 24 bits are compared: with key 0x00FF00FF, pixel 0x80FF00FF becomes
      // 0x00FF00FF (alpha 0), and pixel 0x00123456 becomes 0xFF123456.
      px = (px & 0x00FFFFFFu) == key ? (px & 0x00FFFFFFu) : (px | 0xFF000000u);
      std::memcpy(row + x * 4, &px, 4);
    }
  }
}

CGpuSurface* CGpuLayer::drawable(const std::shared_ptr<ISurface>& surface,
                                 std::shared_ptr<CGpuSurface>& staging) {
  if (auto* gpu = dynamic_cast<CGpuSurface*>(surface.get())) return gpu;
  // A memory surface made outside the renderer: drawn through a copy of its pixels.
  const std::shared_ptr<CGpuRenderer> renderer = renderer_.lock();
  if (!renderer) return nullptr;
  // The staging surface is made once, but create runs on every call, so it follows the source's
  // size and format; a true result means failure.
  if (!staging) staging = std::static_pointer_cast<CGpuSurface>(renderer->createSurface());
  if (staging->create(surface->getWidth(), surface->getHeight(), surface->getFormat(), false)) {
    return nullptr;
  }
  // Rows are copied one at a time, width times bytes per pixel each, because the two pitches may
  // differ.
  const size_t rowBytes =
      static_cast<size_t>(surface->getWidth()) * static_cast<size_t>(surface->getBytesPerPixel());
  for (int32_t y = 0; y < surface->getHeight(); ++y) {
    const uint8_t* in = surface->getRow(y);
    uint8_t* out = staging->getRow(y);
    if (!in || !out) return nullptr;
    std::memcpy(out, in, rowBytes);
  }
  return staging.get();
}

void CGpuLayer::onDraw(const CMatrix2D& world, float alpha, uint32_t flags) {
  const std::shared_ptr<CGpuRenderer> renderer = renderer_.lock();
  const std::shared_ptr<ISurface> surface = getSurface();
  if (!renderer || !surface || surface->getWidth() <= 0 || surface->getHeight() <= 0) return;
  const int32_t format = surface->getFormat();
  // Only 32-bit fore surfaces are drawn, and never into a Gray8 target or into the surface itself.
  if (format != kSurfaceRgb32 && format != kSurfaceArgb32) return;
  CGpuSurface& target = renderer->currentTarget();
  if (target.getFormat() == kSurfaceGray8 || surface.get() == &target) return;
  const int32_t mode = getLayerMode();
  // The shared surface is keyed only when the backdrop dirty flag is passed, and processedFlags_
  // records that the flag was handled.
  if (mode == 3 && (flags & kDirtyBlendBackdrop) != 0) {
    applyColorKey(*surface);
    processedFlags_ |= kDirtyBlendBackdrop;
  }

  int cx = 0, cy = 0, cw = surface->getWidth(), ch = surface->getHeight();
  // clipSourceRect narrows cx, cy, cw and ch to the clip rectangle; a true result skips the draw.
  if (clipSourceRect(getClipRect(), cx, cy, cw, ch)) return;

  GpuDraw draw;
  draw.fore = drawable(surface, foreStaging_);
  if (!draw.fore) return;
  std::shared_ptr<ISurface> mask = getMask();
  // A mask of another size is not applied.
  if (mask &&
      (mask->getWidth() < surface->getWidth() || mask->getHeight() < surface->getHeight())) {
    mask.reset();
  }
  if (mask) {
    draw.mask = drawable(mask, maskStaging_);
    if (!draw.mask) return;
  }
  // The alpha slot of an opaque surface means nothing, except after the colour key wrote it.
  draw.foreOpaque = format == kSurfaceRgb32 && mode != 3;
  const auto [vague, step] = getMaskTransition();
  draw.effect.layerMode = mode;
  draw.effect.hasMask = mask != nullptr;
  draw.effect.maskVague = vague;
  draw.effect.maskStep = step;
  draw.effect.negative = getNegative();
  draw.effect.grayscale = getGrayscale();
  draw.effect.colorMultiply = getColorMultiply();
  draw.effect.alpha = alpha;
  draw.effect.targetHasAlpha = target.getFormat() == kSurfaceArgb32;

  // This holds only for an identity scale and rotation with a whole-number translation, for
  // example tx 12.0 but not 12.5.
  draw.wholePixels = world.a == 1.0f && world.b == 0.0f && world.c == 0.0f && world.d == 1.0f &&
                     world.tx == std::floor(world.tx) && world.ty == std::floor(world.ty);
  // OpenGL samples at pixel centres, which is where the software renderer samples too, so
  // the corners go exactly where the world matrix puts them.
  const float tw = static_cast<float>(target.getAllocatedWidth());
  const float th = static_cast<float>(target.getAllocatedHeight());
  const float aw = static_cast<float>(draw.fore->getAllocatedWidth());
  const float ah = static_cast<float>(draw.fore->getAllocatedHeight());
  const float corners[4][2] = {{0.0f, 0.0f},
                               {static_cast<float>(cw), 0.0f},
                               {static_cast<float>(cw), static_cast<float>(ch)},
                               {0.0f, static_cast<float>(ch)}};
  for (int i = 0; i < 4; ++i) {
    float px = 0.0f, py = 0.0f;
    world.transform(corners[i][0], corners[i][1], px, py);
    // Positions go to clip space over the target's allocated size, and texture coordinates over
    // the fore's: with tw 640, px 320 gives x 0; with cx 10, cw 100 and aw 128, u runs from 10/128
    // to 110/128.
    draw.corners[i] = GlVertex{px * 2.0f / tw - 1.0f, py * 2.0f / th - 1.0f,
                               (static_cast<float>(cx) + corners[i][0]) / aw,
                               (static_cast<float>(cy) + corners[i][1]) / ah};
  }
  renderer->draw(draw);
}

}  // namespace velmora
