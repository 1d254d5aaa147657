#include "render/gl/gl_colour_order_probe.h"

#include <array>
#include <cstdint>
#include <string>

#include "render/gl/gl_device.h"
#include "render/memory_surface.h"

namespace velmora {

namespace {

// One tile of a CPU rasteriser, so that whole-tile fast paths are taken as in a frame.
constexpr int kSide = 64;
// Memory order: blue 0x20, green 0x60, red 0xC0, opaque; every channel different.
constexpr uint32_t kColour = 0xFFC06020u;

GLuint makeTexture(CGlDevice& device, const void* pixels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, device.internalFormat(kSurfaceArgb32), kSide, kSide, 0,
               device.pixelFormat(kSurfaceArgb32), GL_UNSIGNED_BYTE, pixels);
  return texture;
}

}  // namespace

bool bgraDrawsWrongColours(CGlDevice& device) {
  std::array<uint32_t, kSide * kSide> pixels;
  pixels.fill(kColour);
  const GLuint source = makeTexture(device, pixels.data());
  const GLuint target = makeTexture(device, nullptr);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  bool wrong = glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE;
  glViewport(0, 0, kSide, kSide);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, source);
  const GlVertex corners[4] = {
      {-1.0f, -1.0f, 0.0f, 0.0f},
      {1.0f, -1.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, 1.0f},
      {-1.0f, 1.0f, 0.0f, 1.0f},
  };
  // The two kinds of plain draw a frame is made of: an opaque picture replacing what is
  // under it, and a picture with alpha blended over it.
  const struct {
    bool foreOpaque;
    bool blend;
  } draws[] = {{true, false}, {false, true}};
  for (const auto& d : draws) {
    if (wrong) break;
    const int pass = CGlPrograms::passIndex(0, 0, d.foreOpaque, false, false, false);
    std::string why;
    const GLuint program = device.programs().composition(pass, why);
    if (program == 0) {
      wrong = true;
      break;
    }
    glUseProgram(program);
    glUniform1f(device.programs().uniforms(pass).alpha, 1.0f);
    if (d.blend) {
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    device.drawQuad(corners);
    std::array<uint32_t, kSide * kSide> drawn{};
    glReadPixels(0, 0, kSide, kSide, device.pixelFormat(kSurfaceArgb32), GL_UNSIGNED_BYTE,
                 drawn.data());
    wrong = drawn != pixels;
  }
  glDisable(GL_BLEND);
  glUseProgram(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  const GLuint textures[] = {source, target};
  glDeleteTextures(2, textures);
  return wrong;
}

}  // namespace velmora
