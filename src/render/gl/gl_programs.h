#pragma once
// The shader programs of the GPU renderer: the composition program, which reproduces every
// pass of the layer effect with uniforms choosing the pass, and the present program, which
// shows the back buffer in the window.

#include <string>

#include <epoxy/gl.h>

namespace velmora {

struct CompositionUniforms {
  GLint fore = -1;
  GLint mask = -1;
  GLint back = -1;
  GLint group = -1;
  GLint maskKind = -1;
  GLint maskChannel = -1;
  GLint foreOpaque = -1;
  GLint negative = -1;
  GLint grayscale = -1;
  GLint multiply = -1;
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

  // Compiles and links both programs in the current context, in the GLSL dialect of OpenGL
  // 3.3 core or of OpenGL ES 2.0; true on failure with the compiler's words in `why`.
  bool build(bool es, std::string& why);
  // Forgets the program names (their context is gone).
  void forget();
  void destroy();

  GLuint composition() const { return composition_; }
  const CompositionUniforms& uniforms() const { return uniforms_; }
  GLuint present() const { return present_; }
  GLint presentTexture() const { return presentTexture_; }

  // Vertex attribute slots shared by both programs.
  static constexpr GLuint kPosition = 0;
  static constexpr GLuint kTexCoord = 1;

 private:
  GLuint composition_ = 0;
  GLuint present_ = 0;
  CompositionUniforms uniforms_;
  GLint presentTexture_ = -1;
};

}  // namespace velmora
