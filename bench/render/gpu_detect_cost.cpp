// What asking OpenGL which driver it is costs a windowed start-up, split into its steps, in
// one process (the driver is loaded once per process, so each run measures it cold): a
// window without OpenGL, one with an OpenGL visual (where the driver is loaded), its context,
// the GL_RENDERER string, and for comparison the whole GPU renderer made on that context.
// Prints one line of milliseconds; bench/startup_vs_onscripter.sh --renderers runs it several
// times under Xvfb and reports medians.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <epoxy/gl.h>

#include "platform/platform.h"
#include "render/gl/gpu_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point& since) {
  const Clock::time_point now = Clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - since).count();
  since = now;
  return ms;
}

}  // namespace

int main() {
  using namespace velmora;
  if (!platform::hasDisplay()) {
    std::printf("gpu_detect_cost: skipped, no display\n");
    return 0;
  }
  Clock::time_point at = Clock::now();
  std::unique_ptr<platform::IPlatform> sdl = platform::createSdlPlatform();
  if (!sdl) {
    std::printf("gpu_detect_cost: SDL cannot start\n");
    return 1;
  }
  platform::WindowDesc desc;
  desc.title = "velmora detection cost";
  desc.clientWidth = 800;
  desc.clientHeight = 600;
  const double platformMs = msSince(at);
  // A window without OpenGL first, as software-only runs make it: the difference to the next
  // one is what choosing an OpenGL visual costs (SDL loads the driver there).
  std::unique_ptr<platform::IWindow> plain = sdl->createWindow(desc);
  const double plainMs = msSince(at);
  desc.openGl = true;
  std::unique_ptr<platform::IWindow> window = sdl->createWindow(desc);
  const double windowMs = msSince(at);
  if (!window || !window->makeGlContextCurrent()) {
    std::printf("gpu_detect_cost: no OpenGL context\n");
    return 1;
  }
  const double contextMs = msSince(at);
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const double nameMs = msSince(at);
  auto renderer = std::make_shared<CGpuRenderer>();
  const bool failed = renderer->initialize(window.get());
  const double rendererMs = msSince(at);
  std::printf(
      "platform %.2f plain_window %.2f gl_window %.2f context %.2f renderer_string %.3f "
      "gpu_renderer %.2f %s\n",
      platformMs, plainMs, windowMs, contextMs, nameMs, failed ? -1.0 : rendererMs,
      name ? name : "?");
  return 0;
}
