#pragma once
// What the GPU renderer and its surfaces share about the current OpenGL context: the
// programs, the quad buffer, texture formats of the dialect, the context's generation and
// the names freed on other threads.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "render/gl/gl_programs.h"

namespace velmora {

// One corner of a layer's quad: position in normalised device coordinates and the
// coordinates in the layer's texture (and mask).
struct GlVertex {
  float x = 0.0f;
  float y = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
};

class CGlDevice final {
 public:
  CGlDevice() = default;
  CGlDevice(const CGlDevice&) = delete;
  CGlDevice& operator=(const CGlDevice&) = delete;

  // Sets up everything in the current context; true on failure with the reason in `why`.
  bool create(std::string& why);
  // The context is gone with every name in it: forget them, and let surfaces know that their
  // textures must be made again.
  void invalidate();
  // Deletes what the device made (the context is still current).
  void destroy();

  bool isEs() const { return es_; }
  // Whether textures hold the memory bytes as BGRA (else as RGBA, swapped by the shaders).
  bool bgraTextures() const { return bgra_; }
  // Whether create may choose BGRA textures (tests of the other order turn it off).
  void setBgraAllowed(bool allowed) { bgraAllowed_ = allowed; }
  const std::string& rendererName() const { return renderer_; }
  uint32_t generation() const { return generation_; }
  GLint maxTextureSize() const { return maxTextureSize_; }
  CGlPrograms& programs() { return programs_; }

  // Texture formats of a surface format in this dialect.
  GLint internalFormat(int32_t surfaceFormat) const;
  GLenum pixelFormat(int32_t surfaceFormat) const;

  // Draws a fan of four corners with the program in use.
  void drawQuad(const GlVertex (&corners)[4]);
  // A texture at least width x height for copies of the current target (unit 2).
  GLuint backCopyTexture(int32_t width, int32_t height, float& scaleX, float& scaleY);

  // Textures and framebuffers released on any thread are deleted by the main thread at the
  // next frame (only the thread that owns the context may call OpenGL).
  void deleteLater(GLuint texture, GLuint framebuffer, uint32_t generation);
  void flushDeletes();

 private:
  bool es_ = false;
  bool bgra_ = false;
  bool bgraAllowed_ = true;
  std::string renderer_;
  uint32_t generation_ = 1;
  GLint maxTextureSize_ = 0;
  CGlPrograms programs_;
  GLuint vertexArray_ = 0;
  GLuint vertexBuffer_ = 0;
  GLuint backCopy_ = 0;
  int32_t backCopyWidth_ = 0;
  int32_t backCopyHeight_ = 0;
  std::mutex deleteMutex_;
  std::vector<GLuint> deadTextures_;
  std::vector<GLuint> deadFramebuffers_;
};

}  // namespace velmora
