/*
 * Draws one layer into the software renderer's current target. onDraw asks needsRebuild whether
 * any cached input has changed: surface, mask, mask ramp, shape dirty flag, target size or world
 * matrix. If so, rebuild produces transformedImage_, which is either the surface itself for a
 * plain translation or a new image in target space. That new image comes from buildTransformed,
 * with sampling, masking and colour adjustments already applied. onDraw then blends the image's
 * rows over the target inside drawRect_, limited for opaque images to each row's covered span in
 * spans_.
 */
#include "render/gdi_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/blend.h"
#include "render/gdi_renderer.h"
#include "render/source_rect.h"

namespace velmora {

namespace {

// Mask byte as the GPU path samples it: grey surfaces are alpha, opaque ones are 1.
inline uint32_t maskByte(const uint8_t* row, int32_t format, int32_t x) {
  if (format == kSurfaceGray8) return row[x];
  if (format == kSurfaceRgb32) return 255;
  // Any other format is read as four bytes per pixel, with alpha in the fourth byte.
  return row[x * 4 + 3];
}

inline uint32_t loadPixel(const uint8_t* row, int32_t x) {
  uint32_t v;
  // memcpy reads the four bytes without requiring the row to be aligned for uint32_t.
  std::memcpy(&v, row + x * 4, 4);
  return v;
}

// Negative, grayscale and colour multiply, in that order, on the colour bytes.
uint32_t adjustColour(uint32_t px, bool negative, bool grayscale, uint32_t multiply) {
  uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  if (negative) {
    r = 255 - r;
    g = 255 - g;
    b = 255 - b;
  }
  if (grayscale) {
    // 0.298912, 0.586611, 0.114478 in 16.16; the weights sum to 65535.
    const uint32_t y = (r * 19589 + g * 38444 + b * 7502 + 32768) >> 16;
    // The +32768 rounds to nearest, and white stays 255 because the weights total 65535: (255 x
    // 65535 + 32768) >> 16 = 255.
    r = g = b = y;
  }
  if (multiply != 0) {
    // Scaling by the multiplier plus one and then shifting right by 8 makes 255 an identity: 200 x
    // 256 >> 8 = 200. A multiplier of 128 gives 200 x 129 >> 8 = 100.
    r = (r * (((multiply >> 16) & 0xFF) + 1)) >> 8;
    g = (g * (((multiply >> 8) & 0xFF) + 1)) >> 8;
    b = (b * ((multiply & 0xFF) + 1)) >> 8;
  }
  return (px & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

inline uint32_t lerpPixel(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                          uint32_t fy) {
  // The bilinear weights use 8-bit fractions and sum to 65536, so >> 16 gives each byte's weighted
  // average, never above 255. fx 128 with fy 0 averages p00 and p10.
  const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy);
  const uint32_t w01 = (256 - fx) * fy, w11 = fx * fy;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t v = (((p00 >> shift) & 0xFF) * w00 + ((p10 >> shift) & 0xFF) * w10 +
                        ((p01 >> shift) & 0xFF) * w01 + ((p11 >> shift) & 0xFF) * w11) >>
                       16;
    out |= v << shift;
  }
  return out;
}

}  // namespace

std::shared_ptr<IDisplayObject> CGdiLayer::clone(bool copyState) const {
  // The copy shares the renderer but has no cached image, so its first draw always rebuilds.
  auto copy = std::make_shared<CGdiLayer>(renderer_);
  if (copyState) {
    copy->copyLayerStateFrom(*this);
    copy->smooth_ = smooth_;
  }
  return copy;
}

void CGdiLayer::setSmooth(bool smooth) {
  if (smooth_ == smooth) return;
  smooth_ = smooth;
  // Smoothing is built into the cached image, so a change forces the next draw to rebuild.
  rebuild_ = true;
}

uint8_t CGdiLayer::effectiveMaskValue(int32_t u, int32_t vague, int32_t step) {
  // Coverage is full at or below step - vague, none at or above step + vague, and linear between.
  // A vague of 0 makes lo equal hi, so every u takes one of the first two returns and the division
  // is never reached. Example: with step 128 and vague 64, u 128 gives (192 - 128) x 2 = 128, and
  // u 65 gives 254.
  const int32_t lo = step - vague;
  const int32_t hi = step + vague;
  if (u <= lo) return 255;
  if (u >= hi) return 0;
  const double k = 256.0 / (2.0 * vague);
  return static_cast<uint8_t>(std::min(255.0, std::floor((hi - u) * k)));
}

void CGdiLayer::buildEffectiveMask() {
  const std::shared_ptr<ISurface>& mask = maskRef();
  const auto [vague, step] = getMaskTransition();
  // A true result from create ends the build without filling the mask.
  if (effectiveMask_.create(mask->getWidth(), mask->getHeight(), kSurfaceGray8, false)) return;
  uint8_t table[256];
  // Only 256 inputs exist, so the ramp is tabulated once and each mask pixel becomes a lookup.
  for (int u = 0; u < 256; ++u) table[u] = effectiveMaskValue(u, vague, step);
  const int32_t format = mask->getFormat();
  for (int32_t y = 0; y < mask->getHeight(); ++y) {
    const uint8_t* in = mask->getRow(y);
    uint8_t* out = effectiveMask_.getRow(y);
    if (!in || !out) return;
    for (int32_t x = 0; x < mask->getWidth(); ++x) out[x] = table[maskByte(in, format, x)];
  }
}

bool CGdiLayer::needsRebuild(const CMatrix2D& world, const ISurface* target) const {
  const std::shared_ptr<ISurface>& surface = surfaceRef();
  const std::shared_ptr<ISurface>& mask = maskRef();
  // The ramp values count only when a mask is present. A missing image always forces a rebuild, so
  // a build that produced nothing is tried again on the next draw.
  const auto [vague, step] = getMaskTransition();
  const int32_t tw = target ? target->getWidth() : 0;
  const int32_t th = target ? target->getHeight() : 0;
  // The layer's own shape changes (clip, colour adjustments, content) count; a parent's
  // matrix is seen through `world`. The traversal's flags would also report every
  // alternation between the update pass's matrix and a scaled window's, and rebuild every
  // layer of a scaled window on every frame.
  return rebuild_ || !transformedImage_ || (getDirtyFlags() & kDirtyShape) != 0 ||
         cachedSurface_ != surface.get() || cachedMask_ != mask.get() ||
         cachedWidth_ != surface->getWidth() || cachedHeight_ != surface->getHeight() ||
         (mask && (cachedVague_ != vague || cachedStep_ != step)) || cachedTargetW_ != tw ||
         cachedTargetH_ != th || !(cachedWorld_ == world);
}

void CGdiLayer::rebuild(const CMatrix2D& world) {
  rebuild_ = false;
  transformedImage_.reset();
  sourceX_ = sourceY_ = 0;
  spans_.clear();
  const std::shared_ptr<ISurface>& surface = surfaceRef();
  const std::shared_ptr<ISurface>& mask = maskRef();
  const std::shared_ptr<CGdiRenderer> renderer = renderer_.lock();
  ISurface* target = renderer ? renderer->getCurrentTarget() : nullptr;
  // Every cache key is recorded before any early return, so needsRebuild compares against the
  // inputs of this attempt.
  cachedSurface_ = surface.get();
  cachedMask_ = mask.get();
  cachedWidth_ = surface->getWidth();
  cachedHeight_ = surface->getHeight();
  std::tie(cachedVague_, cachedStep_) = getMaskTransition();
  cachedTargetW_ = target ? target->getWidth() : 0;
  cachedTargetH_ = target ? target->getHeight() : 0;
  cachedWorld_ = world;
  if (!target) return;

  const TRect<float>& clip = getClipRect();
  const bool clipped = clip.getWidth() > 0 && clip.getHeight() > 0;
  int cx = 0, cy = 0, cw = surface->getWidth(), ch = surface->getHeight();
  // A true result ends the rebuild with no image; otherwise cx, cy, cw and ch describe the part of
  // the surface that is used.
  if (clipSourceRect(clip, cx, cy, cw, ch)) return;
  const bool adjusted = getNegative() || getGrayscale() || getColorMultiply() != 0;
  if (world.a == 1.0f && world.b == 0.0f && world.c == 0.0f && world.d == 1.0f && !mask &&
      !adjusted) {
    // A pure translation draws the surface itself (its clipped part: text characters are
    // clips of a shared glyph sheet).
    transformedImage_ = surface;
    transformedHasAlpha_ = surface->getFormat() == kSurfaceArgb32;
    sourceX_ = cx;
    sourceY_ = cy;
    // ceil(t - 0.5) rounds to the nearest pixel, with halves going down: tx 10.5 gives 10, and
    // 10.6 gives 11.
    drawRect_ = TRect<int>(static_cast<int>(std::ceil(world.tx - 0.5f)),
                           static_cast<int>(std::ceil(world.ty - 0.5f)), cw, ch);
    return;
  }
  sourceX_ = sourceY_ = 0;

  // Bounding box of the transformed corners, as pixel centres, clipped to the target.
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  const float corners[4][2] = {{0, 0},
                               {static_cast<float>(cw), 0},
                               {static_cast<float>(cw), static_cast<float>(ch)},
                               {0, static_cast<float>(ch)}};
  for (const auto& corner : corners) {
    float px = 0, py = 0;
    world.transform(corner[0], corner[1], px, py);
    minX = std::min(minX, px);
    minY = std::min(minY, py);
    maxX = std::max(maxX, px);
    maxY = std::max(maxY, py);
  }
  // Infinite or NaN corners leave no image, so nothing is drawn.
  if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) ||
      !std::isfinite(maxY)) {
    return;
  }
  // Pixel i is covered when its centre i + 0.5 lies within [min, max]. The slack admits centres
  // within 1/1024 of an edge, to absorb float error. Example: minX 10 and maxX 20 give columns 10
  // through 19.
  constexpr float kSlack = 1.0f / 1024.0f;
  const double left = std::max(0.0, std::ceil(static_cast<double>(minX) - 0.5 - kSlack));
  const double top = std::max(0.0, std::ceil(static_cast<double>(minY) - 0.5 - kSlack));
  const double right = std::min(static_cast<double>(target->getWidth() - 1),
                                std::floor(static_cast<double>(maxX) - 0.5 + kSlack));
  const double bottom = std::min(static_cast<double>(target->getHeight() - 1),
                                 std::floor(static_cast<double>(maxY) - 0.5 + kSlack));
  if (right < left || bottom < top) return;
  const TRect<int> box(static_cast<int>(left), static_cast<int>(top),
                       static_cast<int>(right - left + 1), static_cast<int>(bottom - top + 1));
  buildTransformed(world, box, cx, cy, cw, ch);
}

void CGdiLayer::buildTransformed(const CMatrix2D& world, const TRect<int>& box, int cx, int cy,
                                 int cw, int ch) {
  const std::shared_ptr<ISurface>& surface = surfaceRef();
  const std::shared_ptr<ISurface>& mask = maskRef();
  CMatrix2D inv;
  if (world.invert(inv)) return;
  const auto [vague, step] = getMaskTransition();
  ISurface* maskSource = nullptr;
  if (mask) {
    if (vague >= 0) {
      buildEffectiveMask();
      maskSource = &effectiveMask_;
    } else {
      maskSource = mask.get();
    }
    if (maskSource->getWidth() < surface->getWidth() ||
        maskSource->getHeight() < surface->getHeight()) {
      maskSource = nullptr;  // a mask of another size is not applied
    }
  }
  // Only an Rgb32 source with no applied mask gives an opaque Rgb32 image, and only such images
  // get spans_.
  const bool opaque = surface->getFormat() == kSurfaceRgb32 && !maskSource;
  auto image = std::make_shared<CSurface>();
  if (image->create(box.getWidth(), box.getHeight(), opaque ? kSurfaceRgb32 : kSurfaceArgb32,
                    false)) {
    return;
  }
  const bool negative = getNegative(), grayscale = getGrayscale();
  const uint32_t multiply = getColorMultiply();
  const bool adjusted = negative || grayscale || multiply != 0;
  const bool sourceOpaque = surface->getFormat() == kSurfaceRgb32;
  const int32_t maskFormat = maskSource ? maskSource->getFormat() : 0;

  // Inverse mapping in 16.16 fixed point from the centre of the box's first pixel.
  constexpr double kOne = 65536.0;
  const double x0 = box.getLeft() + 0.5, y0 = box.getTop() + 0.5;
  // u and v are coordinates in the clipped source, in 16.16. Each target pixel adds du and dv, and
  // each row adds rowDu and rowDv, so the inner loop needs only additions.
  const int64_t du = std::llround(inv.a * kOne), dv = std::llround(inv.c * kOne);
  const int64_t rowDu = std::llround(inv.b * kOne), rowDv = std::llround(inv.d * kOne);
  int64_t rowU = std::llround((inv.a * x0 + inv.b * y0 + inv.tx) * kOne);
  int64_t rowV = std::llround((inv.c * x0 + inv.d * y0 + inv.ty) * kOne);
  // {0, -1} marks a row with no covered pixel. Under an affine map the covered pixels of a row are
  // contiguous, so the first and last of them describe the row.
  if (opaque) spans_.assign(box.getHeight(), {0, -1});
  const int64_t limitU = static_cast<int64_t>(cw) << 16, limitV = static_cast<int64_t>(ch) << 16;

  for (int32_t y = 0; y < box.getHeight(); ++y, rowU += rowDu, rowV += rowDv) {
    auto* out = reinterpret_cast<uint32_t*>(image->getRow(y));
    int64_t u = rowU, v = rowV;
    for (int32_t x = 0; x < box.getWidth(); ++x, u += du, v += dv) {
      if (u < 0 || v < 0 || u >= limitU || v >= limitV) {
        // Pixels that map outside the clipped source stay transparent, and for opaque images they
        // also stay outside the row's span.
        out[x] = 0;
        continue;
      }
      const int32_t sx = static_cast<int32_t>(u >> 16), sy = static_cast<int32_t>(v >> 16);
      uint32_t px;
      if (smooth_) {
        // Neighbours around (u - 0.5, v - 0.5), clamped to the source rectangle.
        const int64_t bu = u - 32768, bv = v - 32768;
        // bu is u - 0.5, and fx keeps its top eight fraction bits. Example: u 3.25 gives bu 2.75,
        // ix 2 and fx 192, which weights column 3 by 192/256. Clamping repeats the edge pixels
        // instead of reading outside the clip.
        const int32_t fx = static_cast<int32_t>((bu & 0xFFFF) >> 8);
        const int32_t fy = static_cast<int32_t>((bv & 0xFFFF) >> 8);
        const int32_t ix = static_cast<int32_t>(bu >> 16), iy = static_cast<int32_t>(bv >> 16);
        const int32_t xa = std::clamp(ix, 0, cw - 1), xb = std::clamp(ix + 1, 0, cw - 1);
        const int32_t ya = std::clamp(iy, 0, ch - 1), yb = std::clamp(iy + 1, 0, ch - 1);
        const uint8_t* ra = surface->getRow(cy + ya);
        const uint8_t* rb = surface->getRow(cy + yb);
        px = lerpPixel(loadPixel(ra, cx + xa), loadPixel(ra, cx + xb), loadPixel(rb, cx + xa),
                       loadPixel(rb, cx + xb), fx, fy);
      } else {
        px = loadPixel(surface->getRow(cy + sy), cx + sx);
      }
      // An Rgb32 source's fourth byte is forced to 255 before masking, so the pixel counts as
      // opaque.
      if (sourceOpaque) px |= 0xFF000000u;
      if (maskSource) {
        // The mask is sampled at the nearest source pixel, even when smoothing is on.
        const uint32_t m = maskByte(maskSource->getRow(cy + sy), maskFormat, cx + sx);
        // (m + 1) x a >> 8 keeps alpha when m is 255 and clears it when m is 0. m 128 with a 255
        // gives 128.
        px = (px & 0x00FFFFFFu) | ((((m + 1) * (px >> 24)) >> 8) << 24);
      }
      if (adjusted) px = adjustColour(px, negative, grayscale, multiply);
      out[x] = px;
      if (opaque) {
        auto& span = spans_[y];
        if (span.second < span.first) span.first = x;
        span.second = x;
      }
    }
  }
  transformedImage_ = image;
  transformedHasAlpha_ = !opaque;
  drawRect_ = box;
}

void CGdiLayer::onDraw(const CMatrix2D& world, float alpha, uint32_t) {
  const std::shared_ptr<CGdiRenderer> renderer = renderer_.lock();
  const std::shared_ptr<ISurface>& surface = surfaceRef();
  if (!renderer || !surface || surface->getWidth() <= 0 || surface->getHeight() <= 0) return;
  const int32_t format = surface->getFormat();
  if (format != kSurfaceRgb32 && format != kSurfaceArgb32) return;
  ISurface* target = renderer->getCurrentTarget();
  if (!target || target->getFormat() == kSurfaceGray8) return;
  if (needsRebuild(world, target)) rebuild(world);
  if (!transformedImage_) return;

  // Intersect the draw rectangle with the target.
  const int32_t l = std::max(0, drawRect_.getLeft());
  const int32_t t = std::max(0, drawRect_.getTop());
  const int32_t r = std::min(target->getWidth() - 1, drawRect_.getRight());
  const int32_t b = std::min(target->getHeight() - 1, drawRect_.getBottom());
  if (r < l || b < t) return;

  BlendParams params;
  params.mode = getLayerMode();
  params.sourceHasAlpha = transformedHasAlpha_;
  // Example: alpha 0.5 gives floor(128.0) = 128, and results outside 0..255 are clamped.
  params.alpha = std::clamp(static_cast<int32_t>(std::floor(alpha * 255.0f + 0.5f)), 0, 255);
  params.colorKey = static_cast<uint32_t>(getColorKey());
  const bool targetHasAlpha = target->getFormat() == kSurfaceArgb32;

  // This draw consumes option 1 by resetting it to 0. The target is then cleared unless drawRect_
  // covers it, and rows are copied instead of blended.
  const bool copyFirst = renderer->getOption() == 1;
  if (copyFirst) {
    renderer->setOption(0);
    const bool covers = drawRect_.getLeft() <= 0 && drawRect_.getTop() <= 0 &&
                        drawRect_.getRight() >= target->getWidth() - 1 &&
                        drawRect_.getBottom() >= target->getHeight() - 1;
    if (!covers) target->clear();
  }
  ISurface& image = *transformedImage_;
  // Rows are walked by pitch: software surfaces are one block of memory.
  const bool toBackBuffer = target == &renderer->getBackBuffer();
  // The back buffer is reached through writeBackBuffer with the written rectangle, and its result
  // is used as the start of row t, just like getRow(t).
  uint8_t* dstRow = toBackBuffer ? renderer->writeBackBuffer(l, t, r, b) : target->getRow(t);
  // This is the image row for target row t. sourceY_ can be nonzero only for a pure translation,
  // which reads the clipped part of the surface itself.
  const uint8_t* srcRow = image.getRow(t - drawRect_.getTop() + sourceY_);
  if (!dstRow || !srcRow) return;
  const int32_t dstPitch = target->getPitch(), srcPitch = image.getPitch();
  for (int32_t y = t; y <= b; ++y, dstRow += dstPitch, srcRow += srcPitch) {
    const int32_t iy = y - drawRect_.getTop();
    int32_t x0 = l, x1 = r;
    if (!spans_.empty()) {
      // Spans hold image columns, so adding drawRect_'s left turns them into target columns. A row
      // with no covered pixel is skipped.
      x0 = std::max(x0, spans_[iy].first + drawRect_.getLeft());
      x1 = std::min(x1, spans_[iy].second + drawRect_.getLeft());
      if (x1 < x0) continue;
    }
    auto* dst = reinterpret_cast<uint32_t*>(dstRow) + x0;
    const auto* src =
        reinterpret_cast<const uint32_t*>(srcRow) + (x0 - drawRect_.getLeft() + sourceX_);
    const int32_t n = x1 - x0 + 1;
    if (copyFirst) {
      std::memcpy(dst, src, static_cast<size_t>(n) * 4);
    } else if (targetHasAlpha) {
      blendRowAlphaTarget(dst, src, n, params);
    } else {
      blendRowOpaque(dst, src, n, params);
    }
  }
}

}  // namespace velmora
