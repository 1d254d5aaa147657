#pragma once
// The shader programs of the GPU renderer: one composition program per pass of the layer
// effect (group x 24 + mask kind x 8 + negative x 4 + grayscale x 2 + multiply), each
// compiled the first time a draw needs it, and the present program, which shows the back
// buffer in the window.

#include <array>
#include <string>

#include <epoxy/gl.h>

namespace velmora {

struct CompositionUniforms {
  GLint fore = -1;
  GLint mask = -1;
  GLint back = -1;
  GLint maskChannel = -1;
  GLint foreOpaque = -1;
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

  static constexpr int kPasses = 168;

  // Compiles and links the present program and the first pass in the current context, in
  // the GLSL dialect of OpenGL 3.3 core or of OpenGL ES 2.0; true on failure with the
  // compiler's words in `why`.
  bool build(bool es, std::string& why);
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
  std::array<GLuint, kPasses> passes_{};
  std::array<CompositionUniforms, kPasses> uniforms_{};
  GLuint present_ = 0;
  GLint presentTexture_ = -1;
};

}  // namespace velmora
