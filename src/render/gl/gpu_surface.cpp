/*
 * Keeps a surface's pixels both in memory and in a texture, with two flags that say which copy is
 * newer. Memory writes set cpuNewer_, and texture() uploads on its next call. markDrawn sets
 * gpuNewer_, and the next memory access reads the framebuffer back first. generation_ lets names
 * from a lost context be dropped and rebuilt from memory.
 */
#include "render/gl/gpu_surface.h"

#include "render/gl/gl_device.h"

namespace velmora {

CGpuSurface::~CGpuSurface() { releaseNames(); }

void CGpuSurface::releaseNames() {
  if (texture_ != 0 || framebuffer_ != 0) {
    if (const std::shared_ptr<CGlDevice> device = device_.lock()) {
      // The names are queued on the device with their generation instead of being deleted here,
      // and the renderer's beginFrame flushes that queue.
      device->deleteLater(texture_, framebuffer_, generation_);
    }
  }
  texture_ = 0;
  framebuffer_ = 0;
}

bool CGpuSurface::create(int32_t width, int32_t height, int32_t format, bool renderTarget) {
  releaseNames();
  // The new buffer is the only copy, so nothing is read back. Because the names were released, a
  // size change always goes through the glTexImage2D branch.
  gpuNewer_ = false;
  cpuNewer_ = true;
  return CSurface::create(width, height, format, renderTarget);
}

void CGpuSurface::touch() {
  // GPU-drawn pixels reach memory before the caller can change them; otherwise the re-upload would
  // overwrite the GPU's drawing with stale bytes.
  syncFromGpu();
  cpuNewer_ = true;
}

void CGpuSurface::lock() { touch(); }

uint8_t* CGpuSurface::getRow(int32_t y) {
  // A writable row may be written: the texture is made again before the next draw.
  touch();
  return CSurface::getRow(y);
}

uint32_t CGpuSurface::getPixel(const TPoint<int>& at) const {
  syncFromGpu();
  return CSurface::getPixel(at);
}

void CGpuSurface::fill(uint32_t value) {
  // The whole buffer is overwritten, so pending GPU pixels are dropped rather than read back.
  gpuNewer_ = false;
  cpuNewer_ = true;
  CSurface::fill(value);
}

void CGpuSurface::clear() {
  gpuNewer_ = false;
  cpuNewer_ = true;
  CSurface::clear();
}

void CGpuSurface::extendEdges() {
  touch();
  CSurface::extendEdges();
}

void CGpuSurface::markDrawn() {
  gpuNewer_ = true;
  cpuNewer_ = false;
}

GLuint CGpuSurface::texture() {
  const std::shared_ptr<CGlDevice> device = device_.lock();
  if (!device || !hasBuffer()) return 0;
  if (generation_ != device->generation()) {
    // Made in a context that is gone: the memory copy is all that is left.
    texture_ = framebuffer_ = 0;
    gpuNewer_ = false;
    cpuNewer_ = true;
  }
  const int32_t width = getAllocatedWidth(), height = getAllocatedHeight();
  // A surface above the device's texture limit gets no texture, and therefore no framebuffer.
  if (width > device->maxTextureSize() || height > device->maxTextureSize()) return 0;
  const GLint internal = device->internalFormat(getFormat());
  const GLenum format = device->pixelFormat(getFormat());
  if (texture_ == 0) {
    glGenTextures(1, &texture_);
    generation_ = device->generation();
    glBindTexture(GL_TEXTURE_2D, texture_);
    filter_ = GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE,
                 getRowConst(0));
    cpuNewer_ = false;
    return texture_;
  }
  if (cpuNewer_) {
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE,
                    getRowConst(0));
    cpuNewer_ = false;
  }
  return texture_;
}

void CGpuSurface::setFilter(GLint filter) {
  if (filter == filter_) return;
  filter_ = filter;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

GLuint CGpuSurface::framebuffer() {
  if (getFormat() == kSurfaceGray8) return 0;
  const GLuint tex = texture();
  if (tex == 0) return 0;
  if (framebuffer_ == 0) {
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    // An incomplete framebuffer is deleted and 0 is returned, which leaves framebuffer 0 bound;
    // the next call tries again.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteFramebuffers(1, &framebuffer_);
      framebuffer_ = 0;
    }
  }
  return framebuffer_;
}

void CGpuSurface::syncFromGpu() const {
  if (!gpuNewer_) return;
  // The flag is cleared first, so a failed read-back is not retried.
  gpuNewer_ = false;
  const std::shared_ptr<CGlDevice> device = device_.lock();
  if (!device || framebuffer_ == 0 || generation_ != device->generation()) return;
  auto* self = const_cast<CGpuSurface*>(this);
  // The base getRow is used because this class's getRow would call touch and mark memory as newer.
  uint8_t* pixels = self->CSurface::getRow(0);
  if (!pixels) return;
  GLint bound = 0;
  // The previous binding is restored afterwards, so the renderer's current target stays bound.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glReadPixels(0, 0, getAllocatedWidth(), getAllocatedHeight(), device->pixelFormat(kSurfaceRgb32),
               GL_UNSIGNED_BYTE, pixels);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

}  // namespace velmora
