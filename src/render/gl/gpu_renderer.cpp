#include "render/gl/gpu_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "render/gl/gpu_layer.h"
#include "render/gl/gpu_surface.h"

namespace velmora {

CGpuRenderer::CGpuRenderer() : device_(std::make_shared<CGlDevice>()) {}

CGpuRenderer::~CGpuRenderer() {
  target_.reset();
  backBuffer_.reset();
  // The window goes after the renderer, so its context can still be made current.
  if (ready_ && !lost_ && window_->makeGlContextCurrent()) device_->destroy();
}

bool CGpuRenderer::initialize(IWindow* window) {
  window_ = window;
  if (!window) {
    failure_ = "no window to draw in";
    return true;
  }
  if (!window->makeGlContextCurrent()) {
    failure_ = "no OpenGL context can be made for the window";
    return true;
  }
  if (device_->create(failure_)) return true;
  platform::Size size = window->clientSize();
  if (size.width <= 0 || size.height <= 0) {
    window->restore();
    size = window->clientSize();
  }
  if (size.width <= 0 || size.height <= 0 || size.width > device_->maxTextureSize() ||
      size.height > device_->maxTextureSize()) {
    failure_ = "the client area cannot be a back buffer";
    return true;
  }
  width_ = size.width;
  height_ = size.height;
  backBuffer_ = std::make_shared<CGpuSurface>(device_);
  if (backBuffer_->create(width_, height_, kSurfaceRgb32, true) ||
      backBuffer_->framebuffer() == 0) {
    failure_ = "no framebuffer object for the back buffer";
    return true;
  }
  // The reset status is asked after every swap, where the context was made robust.
  hasResetStatus_ = !device_->isEs() &&
                    (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness") ||
                     epoxy_has_gl_extension("GL_ARB_robustness"));
  ready_ = true;
  return false;
}

bool CGpuRenderer::isSoftwareRasteriserName(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* known : {"llvmpipe", "softpipe", "swrast"}) {
    if (lower.find(known) != std::string::npos) return true;
  }
  return false;
}

bool CGpuRenderer::recover() {
  // Names of the old context die with it; surfaces upload their memory pixels again.
  window_->releaseGlContext();
  device_->invalidate();
  if (!window_->makeGlContextCurrent()) return true;
  if (device_->create(failure_)) return true;
  lost_ = false;
  return false;
}

bool CGpuRenderer::checkLost() {
  if (hasResetStatus_ && glGetGraphicsResetStatus() != GL_NO_ERROR) lost_ = true;
  return lost_;
}

bool CGpuRenderer::beginFrame() {
  if (!ready_) return false;
  // Another context may have been made current since the last frame.
  if (!lost_ && !window_->makeGlContextCurrent()) lost_ = true;
  // A lost context stops drawing until a new one can be made.
  if (lost_ && recover()) return false;
  device_->flushDeletes();
  target_.reset();
  bindTarget(*backBuffer_);
  return false;
}

void CGpuRenderer::endFrame() {
  if (!ready_ || lost_) return;
  const GLuint texture = backBuffer_->texture();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const platform::Size size = window_->clientSize();
  glViewport(0, 0, std::max(1, size.width), std::max(1, size.height));
  glDisable(GL_BLEND);
  glUseProgram(device_->programs().present());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  backBuffer_->setFilter(size.width == width_ && size.height == height_ ? GL_NEAREST : GL_LINEAR);
  // Row 0 of the back buffer is the top of the window.
  const GlVertex corners[4] = {
      {-1.0f, 1.0f, 0.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.0f},
      {1.0f, -1.0f, 1.0f, 1.0f},
      {-1.0f, -1.0f, 0.0f, 1.0f},
  };
  device_->drawQuad(corners);
  window_->swapGl();
  checkLost();
}

CGpuSurface& CGpuRenderer::currentTarget() {
  if (auto* surface = dynamic_cast<CGpuSurface*>(target_.get())) return *surface;
  return *backBuffer_;
}

bool CGpuRenderer::bindTarget(CGpuSurface& target) {
  const GLuint framebuffer = target.framebuffer();
  if (framebuffer == 0) return true;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, target.getAllocatedWidth(), target.getAllocatedHeight());
  return false;
}

void CGpuRenderer::clear() {
  if (!ready_ || lost_) return;
  CGpuSurface& target = currentTarget();
  if (bindTarget(target)) {
    target.clear();  // no framebuffer for it: clear the memory pixels
    return;
  }
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  target.markDrawn();
}

void CGpuRenderer::setRenderTarget(std::shared_ptr<ISurface> surface) {
  // The back buffer is the null target, also when named through itself; a surface this
  // renderer did not make cannot be drawn into on the GPU.
  if (surface == backBuffer_ || !dynamic_cast<CGpuSurface*>(surface.get())) surface.reset();
  target_ = std::move(surface);
  if (ready_ && !lost_) bindTarget(currentTarget());
}

void CGpuRenderer::capture(ISurface& surface) {
  if (surface.create(width_, height_, kSurfaceRgb32, false)) return;
  if (!ready_ || lost_ || bindTarget(*backBuffer_)) return;
  if (surface.getPitch() == width_ * 4) {
    glReadPixels(0, 0, width_, height_, device_->pixelFormat(kSurfaceRgb32), GL_UNSIGNED_BYTE,
                 surface.getRow(0));
  } else {
    for (int32_t y = 0; y < height_; ++y) {
      glReadPixels(0, y, width_, 1, device_->pixelFormat(kSurfaceRgb32), GL_UNSIGNED_BYTE,
                   surface.getRow(y));
    }
  }
  bindTarget(currentTarget());
}

std::shared_ptr<ILayer> CGpuRenderer::createLayer() {
  return std::make_shared<CGpuLayer>(weak_from_this());
}

std::shared_ptr<ISurface> CGpuRenderer::createSurface() {
  return std::make_shared<CGpuSurface>(device_);
}

void CGpuRenderer::finish() {
  if (ready_ && !lost_) glFinish();
}

void CGpuRenderer::draw(const GpuDraw& d) {
  if (!ready_ || lost_ || !d.fore) return;
  CGpuSurface& target = currentTarget();
  const GLuint fore = d.fore->texture();
  const GLuint mask = d.mask ? d.mask->texture() : 0;
  if (fore == 0 || (d.mask && mask == 0) || bindTarget(target)) return;
  const CompositionInput& in = d.effect;
  const bool copyFirst = option_ == 1;
  option_ = 0;
  const int32_t group = copyFirst ? 0 : CComposition::group(in.layerMode, in.targetHasAlpha);
  const int32_t maskKind = d.mask ? CComposition::maskKind(in) : 0;
  const int pass = CGlPrograms::passIndex(group, maskKind, d.foreOpaque, in.negative, in.grayscale,
                                          in.colorMultiply != 0);
  std::string why;
  const GLuint program = device_->programs().composition(pass, why);
  if (program == 0) return;
  const CompositionUniforms& u = device_->programs().uniforms(pass);
  glUseProgram(program);

  float backScaleX = 0.0f, backScaleY = 0.0f;
  if (copyFirst) {
    // The first layer of a fresh target is copied, not blended.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
  } else if (group >= 3) {
    // Composited against a copy of the target under the quad, taken before the draw.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    const float w = static_cast<float>(target.getAllocatedWidth());
    const float h = static_cast<float>(target.getAllocatedHeight());
    for (const GlVertex& c : d.corners) {
      minX = std::min(minX, (c.x + 1.0f) * 0.5f * w);
      maxX = std::max(maxX, (c.x + 1.0f) * 0.5f * w);
      minY = std::min(minY, (c.y + 1.0f) * 0.5f * h);
      maxY = std::max(maxY, (c.y + 1.0f) * 0.5f * h);
    }
    const GLint x0 = std::clamp(static_cast<GLint>(std::floor(minX)), 0, static_cast<GLint>(w));
    const GLint y0 = std::clamp(static_cast<GLint>(std::floor(minY)), 0, static_cast<GLint>(h));
    const GLint x1 = std::clamp(static_cast<GLint>(std::ceil(maxX)), 0, static_cast<GLint>(w));
    const GLint y1 = std::clamp(static_cast<GLint>(std::ceil(maxY)), 0, static_cast<GLint>(h));
    if (x1 <= x0 || y1 <= y0) return;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D,
                  device_->backCopyTexture(static_cast<int32_t>(w), static_cast<int32_t>(h),
                                           backScaleX, backScaleY));
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x0, y0, x1 - x0, y1 - y0);
    glDisable(GL_BLEND);
  } else if (group == 0 && in.layerMode != 1 && d.foreOpaque && !d.mask && in.alpha >= 1.0f) {
    // An opaque layer at full opacity replaces what is under it: blending would give the
    // same bytes at the cost of reading the target.
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    if (group == 1) {
      glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);  // screen
    } else if (group == 2) {
      glBlendFunc(GL_ZERO, GL_SRC_COLOR);  // multiply
    } else if (in.layerMode == 1) {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // add
    } else {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
  }

  int32_t channel = 2;
  if (d.mask && d.mask->getFormat() == kSurfaceGray8) channel = 0;
  if (d.mask && d.mask->getFormat() == kSurfaceRgb32) channel = 1;
  glUniform1i(u.maskChannel, channel);
  glUniform3f(u.colorMultiply, static_cast<float>((in.colorMultiply >> 16) & 0xFF) / 255.0f,
              static_cast<float>((in.colorMultiply >> 8) & 0xFF) / 255.0f,
              static_cast<float>(in.colorMultiply & 0xFF) / 255.0f);
  glUniform1f(u.alpha, std::clamp(in.alpha, 0.0f, 1.0f));
  glUniform1f(u.step, static_cast<float>(in.maskStep) / 255.0f);
  glUniform1f(u.vague, static_cast<float>(in.maskVague) / 255.0f);
  glUniform2f(u.backScale, backScaleX, backScaleY);
  // Texels that fall one to one on pixel centres are read as they are: the same bytes as
  // bilinear filtering there, for a fraction of the work where a CPU rasterises.
  const GLint filter = d.wholePixels ? GL_NEAREST : GL_LINEAR;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, mask);
  if (d.mask) {
    // The mask is sampled at the fore's coordinates: one to one only at the same size.
    const bool sameSize = d.mask->getAllocatedWidth() == d.fore->getAllocatedWidth() &&
                          d.mask->getAllocatedHeight() == d.fore->getAllocatedHeight();
    d.mask->setFilter(sameSize ? filter : GL_LINEAR);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, fore);
  d.fore->setFilter(filter);
  device_->drawQuad(d.corners);
  target.markDrawn();
}

}  // namespace velmora
