#include "render/gl/gl_programs.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velmora {

namespace {

// Dialect prefixes: the shader bodies below are written once for both.
constexpr const char* kCoreVertexPrefix =
    "#version 330 core\n"
    "#define ATTRIBUTE in\n"
    "#define VARYING out\n";
constexpr const char* kCoreFragmentPrefix =
    "#version 330 core\n"
    "#define VARYING in\n"
    "#define TEX texture\n"
    "out vec4 fragColor;\n"
    "#define OUT fragColor\n";
constexpr const char* kEsVertexPrefix =
    "#version 100\n"
    "#define ATTRIBUTE attribute\n"
    "#define VARYING varying\n";
constexpr const char* kEsFragmentPrefix =
    "#version 100\n"
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n"
    "#define VARYING varying\n"
    "#define TEX texture2D\n"
    "#define OUT gl_FragColor\n";

constexpr const char* kVertexBody =
    "ATTRIBUTE vec2 aPosition;\n"
    "ATTRIBUTE vec2 aTexCoord;\n"
    "VARYING vec2 vTexCoord;\n"
    "void main() {\n"
    "  vTexCoord = aTexCoord;\n"
    "  gl_Position = vec4(aPosition, 0.0, 1.0);\n"
    "}\n";

// Textures uploaded as BGRA hold true colour in their slots (ORDER rgba); where they hold the
// memory bytes B, G, R, A in the r, g, b, a slots (ORDER bgra) every sample is swizzled to
// true colour and every output swizzled back. The steps and their order are
// those of the layer effect: mask, alpha, negative, grayscale, colour multiply, then the
// output of the pass family (groups 0-2 finished by fixed-function blending, groups 3-6
// composited against a copy of the target). Each pass is compiled with its choices as
// constants (uGroup, uMaskKind, uForeOpaque, uNegative, uGrayscale, uMultiply), so a pass
// holds no branch at all unless it has a mask, which matters most where a CPU runs the
// shader.
constexpr const char* kCompositionBody =
    "uniform sampler2D uFore;\n"
    "uniform sampler2D uMask;\n"
    "uniform sampler2D uBack;\n"
    "uniform int uMaskChannel;\n"
    "uniform vec3 uColorMultiply;\n"
    "uniform float uAlpha;\n"
    "uniform float uStep;\n"
    "uniform float uVague;\n"
    "uniform vec2 uBackScale;\n"
    "VARYING vec2 vTexCoord;\n"
    "void main() {\n"
    "  vec4 f = TEX(uFore, vTexCoord).ORDER;\n"
    "  if (uForeOpaque == 1) f.a = 1.0;\n"
    "  if (uMaskKind != 0) {\n"
    "    vec4 mt = TEX(uMask, vTexCoord);\n"
    "    float m = uMaskChannel == 0 ? mt.r : (uMaskChannel == 1 ? 1.0 : mt.a);\n"
    "    if (uMaskKind == 1) {\n"
    "      f.a *= m;\n"
    "    } else if (uVague > 0.0) {\n"
    "      f.a *= clamp((uStep + uVague - m) / (2.0 * uVague), 0.0, 1.0);\n"
    "    } else {\n"
    // A vague of 0 is the limit of the ramp: a hard threshold at step. Half a step of margin
    // keeps a sampled byte equal to step on the visible side whatever the float rounding.
    "      f.a *= m <= uStep + 0.5 / 255.0 ? 1.0 : 0.0;\n"
    "    }\n"
    "  }\n"
    "  f.a *= uAlpha;\n"
    "  if (uNegative == 1) f.rgb = vec3(1.0) - f.rgb;\n"
    "  if (uGrayscale == 1) f.rgb = vec3(dot(f.rgb, vec3(0.298912, 0.586611, 0.114478)));\n"
    "  if (uMultiply == 1) f.rgb *= uColorMultiply;\n"
    "  vec4 o;\n"
    "  if (uGroup == 0) {\n"
    "    o = f;\n"
    "  } else if (uGroup == 1) {\n"
    "    o = vec4(f.rgb * f.a, 0.0);\n"
    "  } else if (uGroup == 2) {\n"
    "    o = vec4(f.rgb + (vec3(1.0) - f.rgb) * (1.0 - f.a), 1.0);\n"
    "  } else {\n"
    "    vec4 b = TEX(uBack, gl_FragCoord.xy * uBackScale).ORDER;\n"
    "    float oa = b.a * (1.0 - f.a) + f.a;\n"
    "    vec3 kept = b.rgb * b.a * (1.0 - f.a);\n"
    "    vec3 rgb;\n"
    "    if (uGroup == 3) {\n"
    "      rgb = kept + f.rgb * f.a;\n"
    "    } else {\n"
    "      vec3 both;\n"
    "      if (uGroup == 4) both = clamp(b.rgb + f.rgb, 0.0, 1.0);\n"
    "      else if (uGroup == 5) both = vec3(1.0) - (vec3(1.0) - b.rgb) * (vec3(1.0) - f.rgb);\n"
    "      else both = b.rgb * f.rgb;\n"
    "      rgb = both * b.a * f.a + kept + f.rgb * f.a * (1.0 - b.a);\n"
    "    }\n"
    "    o = oa > 0.0 ? vec4(rgb / oa, oa) : vec4(0.0);\n"
    "  }\n"
    "  OUT = o.ORDER;\n"
    "}\n";

constexpr const char* kPresentBody =
    "uniform sampler2D uTexture;\n"
    "VARYING vec2 vTexCoord;\n"
    "void main() {\n"
    "  OUT = vec4(TEX(uTexture, vTexCoord).ORDER.rgb, 1.0);\n"
    "}\n";

GLuint compile(GLenum kind, const char* prefix, const char* defines, const char* body,
               std::string& why) {
  const GLuint shader = glCreateShader(kind);
  const char* sources[] = {prefix, defines, body};
  glShaderSource(shader, 3, sources, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  why = std::string("shader compilation failed: ") + log.data();
  glDeleteShader(shader);
  return 0;
}

GLuint link(bool es, bool swizzle, const std::string& passDefines, const char* fragmentBody,
            std::string& why) {
  const std::string defines =
      std::string("#define ORDER ") + (swizzle ? "bgra" : "rgba") + "\n" + passDefines;
  const GLuint vertex =
      compile(GL_VERTEX_SHADER, es ? kEsVertexPrefix : kCoreVertexPrefix, "", kVertexBody, why);
  if (vertex == 0) return 0;
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, es ? kEsFragmentPrefix : kCoreFragmentPrefix,
                                  defines.c_str(), fragmentBody, why);
  if (fragment == 0) {
    glDeleteShader(vertex);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glBindAttribLocation(program, CGlPrograms::kPosition, "aPosition");
  glBindAttribLocation(program, CGlPrograms::kTexCoord, "aTexCoord");
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  why = std::string("shader linking failed: ") + log.data();
  glDeleteProgram(program);
  return 0;
}

std::string passDefines(int pass) {
  return "#define uGroup " + std::to_string(pass / 48) + "\n#define uMaskKind " +
         std::to_string(pass / 16 % 3) + "\n#define uForeOpaque " + std::to_string(pass / 8 % 2) +
         "\n#define uNegative " + std::to_string(pass / 4 % 2) + "\n#define uGrayscale " +
         std::to_string(pass / 2 % 2) + "\n#define uMultiply " + std::to_string(pass % 2) + "\n";
}

}  // namespace

bool CGlPrograms::build(bool es, bool swizzle, std::string& why) {
  destroy();
  es_ = es;
  swizzle_ = swizzle;
  present_ = link(es, swizzle, "", kPresentBody, why);
  if (present_ == 0) return true;
  presentTexture_ = glGetUniformLocation(present_, "uTexture");
  glUseProgram(present_);
  glUniform1i(presentTexture_, 0);
  glUseProgram(0);
  // Every pass shares the source: when the plainest compiles, the driver takes them all.
  if (composition(0, why) == 0) {
    destroy();
    return true;
  }
  return false;
}

GLuint CGlPrograms::composition(int pass, std::string& why) {
  if (pass < 0 || pass >= kPasses) return 0;
  if (passes_[pass] != 0) return passes_[pass];
  const GLuint p = link(es_, swizzle_, passDefines(pass), kCompositionBody, why);
  if (p == 0) return 0;
  CompositionUniforms& u = uniforms_[pass];
  u.fore = glGetUniformLocation(p, "uFore");
  u.mask = glGetUniformLocation(p, "uMask");
  u.back = glGetUniformLocation(p, "uBack");
  u.maskChannel = glGetUniformLocation(p, "uMaskChannel");
  u.colorMultiply = glGetUniformLocation(p, "uColorMultiply");
  u.alpha = glGetUniformLocation(p, "uAlpha");
  u.step = glGetUniformLocation(p, "uStep");
  u.vague = glGetUniformLocation(p, "uVague");
  u.backScale = glGetUniformLocation(p, "uBackScale");
  // The samplers read fixed texture units: fore 0, mask 1, back 2.
  glUseProgram(p);
  glUniform1i(u.fore, 0);
  glUniform1i(u.mask, 1);
  glUniform1i(u.back, 2);
  passes_[pass] = p;
  return p;
}

void CGlPrograms::forget() {
  passes_.fill(0);
  present_ = 0;
}

void CGlPrograms::destroy() {
  for (GLuint p : passes_) {
    if (p != 0) glDeleteProgram(p);
  }
  if (present_ != 0) glDeleteProgram(present_);
  forget();
}

}  // namespace velmora
