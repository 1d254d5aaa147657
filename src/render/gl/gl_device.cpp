/*
 * Sets up the shared state of one OpenGL context and tears it down again. create checks the
 * dialect and version, builds the programs, lays out the single quad buffer and fixed pipeline
 * state, and then runs the colour-order probe, which draws with all of these. If the probe fails,
 * the programs are rebuilt to swizzle. The format helpers follow the dialect and the BGRA choice.
 * Names released on other threads are queued under a mutex and tagged with a generation, and they
 * are deleted by flushDeletes. invalidate drops the queued names when the context is lost, while
 * destroy deletes them while the context is still current.
 */
#include "render/gl/gl_device.h"

#include <algorithm>

#include "render/gl/gl_colour_order_probe.h"

namespace velmora {

bool CGlDevice::create(std::string& why) {
  es_ = !epoxy_is_desktop_gl();
  const int version = epoxy_gl_version();
  // The version reads as major × 10 + minor, so 33 is 3.3. This matches the shaders' #version 330
  // and #version 100. For version 31, the message reads "OpenGL 3.1".
  if (es_ ? version < 20 : version < 33) {
    why = "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10) +
          " is older than the renderer needs";
    return true;
  }
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  renderer_ = name ? name : "";
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  // Desktop OpenGL takes the memory byte order as BGRA; OpenGL ES gets the bytes in the
  // RGBA slots and its shaders swap them.
  bgra_ = !es_ && bgraAllowed_;
  // Shaders swizzle exactly when textures do not take BGRA.
  if (programs_.build(es_, !bgra_, why)) return true;
  if (!es_) {
    // A core context draws nothing without a vertex array object.
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
  }
  glGenBuffers(1, &vertexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(GlVertex) * 4, nullptr, GL_STREAM_DRAW);
  // Each GlVertex is 16 bytes: x and y at offset 0, and u and v at offset 8.
  glVertexAttribPointer(CGlPrograms::kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex), nullptr);
  glVertexAttribPointer(CGlPrograms::kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex),
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(CGlPrograms::kPosition);
  glEnableVertexAttribArray(CGlPrograms::kTexCoord);
  // Rows of 8-bit surfaces are not padded to four bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  // The probe draws through drawQuad and the programs, so it must run after the setup above.
  // Clearing bgra_ also switches pixelFormat to RGBA before the rebuild.
  if (bgra_ && bgraDrawsWrongColours(*this)) {
    bgra_ = false;
    if (programs_.build(es_, true, why)) return true;
  }
  return false;
}

void CGlDevice::invalidate() {
  programs_.forget();
  // These names died with the context, so they are zeroed without being deleted.
  vertexArray_ = vertexBuffer_ = backCopy_ = 0;
  backCopyWidth_ = backCopyHeight_ = 0;
  std::lock_guard<std::mutex> lock(deleteMutex_);
  // Raising the generation makes deleteLater ignore names that surfaces still hold from the lost
  // context.
  ++generation_;
  deadTextures_.clear();
  deadFramebuffers_.clear();
}

void CGlDevice::destroy() {
  // Queued names are deleted first, while the context is still current.
  flushDeletes();
  programs_.destroy();
  if (backCopy_ != 0) glDeleteTextures(1, &backCopy_);
  if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
  if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
  vertexArray_ = vertexBuffer_ = backCopy_ = 0;
  backCopyWidth_ = backCopyHeight_ = 0;
  std::lock_guard<std::mutex> lock(deleteMutex_);
  ++generation_;
}

GLint CGlDevice::internalFormat(int32_t surfaceFormat) const {
  // Surface format 0 gets a one-channel texture, and every other format gets a four-channel one.
  if (surfaceFormat == 0) return es_ ? GL_LUMINANCE : GL_R8;
  return es_ ? GL_RGBA : GL_RGBA8;
}

GLenum CGlDevice::pixelFormat(int32_t surfaceFormat) const {
  if (surfaceFormat == 0) return es_ ? GL_LUMINANCE : GL_RED;
  return bgra_ ? GL_BGRA : GL_RGBA;
}

void CGlDevice::drawQuad(const GlVertex (&corners)[4]) {
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(corners), corners);
  // A fan of corners 0 to 3 gives two triangles.
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

GLuint CGlDevice::backCopyTexture(int32_t width, int32_t height, float& scaleX, float& scaleY) {
  // The texture only grows: 800×600 followed by 640×720 gives 800×720, and it is reallocated only
  // when either side is exceeded.
  if (backCopy_ == 0 || backCopyWidth_ < width || backCopyHeight_ < height) {
    backCopyWidth_ = std::max(backCopyWidth_, width);
    backCopyHeight_ = std::max(backCopyHeight_, height);
    if (backCopy_ == 0) glGenTextures(1, &backCopy_);
    glBindTexture(GL_TEXTURE_2D, backCopy_);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat(2), backCopyWidth_, backCopyHeight_, 0,
                 pixelFormat(2), GL_UNSIGNED_BYTE, nullptr);
    // The copy is read pixel for pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // The scales map gl_FragCoord to texture coordinates of the whole texture, which may be larger
  // than the target.
  scaleX = 1.0f / static_cast<float>(backCopyWidth_);
  scaleY = 1.0f / static_cast<float>(backCopyHeight_);
  return backCopy_;
}

void CGlDevice::deleteLater(GLuint texture, GLuint framebuffer, uint32_t generation) {
  std::lock_guard<std::mutex> lock(deleteMutex_);
  // Names of an earlier context died with it.
  if (generation != generation_) return;
  if (texture != 0) deadTextures_.push_back(texture);
  if (framebuffer != 0) deadFramebuffers_.push_back(framebuffer);
}

void CGlDevice::flushDeletes() {
  // The lists are swapped out under the lock and deleted outside it, so threads calling
  // deleteLater never wait on OpenGL calls.
  std::vector<GLuint> textures, framebuffers;
  {
    std::lock_guard<std::mutex> lock(deleteMutex_);
    textures.swap(deadTextures_);
    framebuffers.swap(deadFramebuffers_);
  }
  if (!framebuffers.empty()) {
    glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
  }
  if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
}

}  // namespace velmora
