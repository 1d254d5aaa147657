#pragma once
// The shader programs of the GPU renderer: one composition program per pass of the layer
// effect and kind of fore surface (see passIndex), each compiled the first time a draw needs
// it, and the present program, which shows the back buffer in the window.

#include <array>
#include <string>

#include <epoxy/gl.h>

namespace velmora {

struct CompositionUniforms {
  GLint fore = -1;
  GLint mask = -1;
  GLint back = -1;
  GLint maskChannel = -1;
  GLint colorMultiply = -1;
  GLint alpha = -1;
  GLint step = -1;
  GLint vague = -1;
  GLint backScale = -1;
};

class CGlPrograms final {
 public:
  CGlPrograms() = default;
  CGlPrograms(const CGlPrograms&) = delete;
  CGlPrograms& operator=(const CGlPrograms&) = delete;

  static constexpr int kPasses = 7 * 48;
  // group x 48 + mask kind x 16 + opaque fore x 8 + negative x 4 + grayscale x 2 + multiply:
  // the effect's pass with one more choice, whether the fore surface's alpha slot is to be
  // ignored, made a constant too, so the plainest passes are branch-free.
  static int passIndex(int group, int maskKind, bool foreOpaque, bool negative, bool grayscale,
                       bool multiply) {
    return group * 48 + maskKind * 16 + (foreOpaque ? 8 : 0) + (negative ? 4 : 0) +
           (grayscale ? 2 : 0) + (multiply ? 1 : 0);
  }

  // Compiles and links the present program and the first pass in the current context, in
  // the GLSL dialect of OpenGL 3.3 core or of OpenGL ES 2.0, for textures holding true
  // colour or (swizzle) the memory bytes in RGBA order; true on failure with the compiler's
  // words in `why`.
  bool build(bool es, bool swizzle, std::string& why);
  // The program of a pass, compiled on first use; 0 when it does not compile.
  GLuint composition(int pass, std::string& why);
  const CompositionUniforms& uniforms(int pass) const { return uniforms_[pass]; }
  // Forgets the program names (their context is gone).
  void forget();
  void destroy();

  GLuint present() const { return present_; }
  GLint presentTexture() const { return presentTexture_; }

  // Vertex attribute slots shared by both programs.
  static constexpr GLuint kPosition = 0;
  static constexpr GLuint kTexCoord = 1;

 private:
  bool es_ = false;
  bool swizzle_ = false;
  std::array<GLuint, kPasses> passes_{};
  std::array<CompositionUniforms, kPasses> uniforms_{};
  GLuint present_ = 0;
  GLint presentTexture_ = -1;
};

}  // namespace velmora
