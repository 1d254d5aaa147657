#pragma once
// A hidden SDL window with an OpenGL context for the GPU renderer's tests, made once per
// test program; tests skip with the reason when the machine cannot make one (no display,
// no OpenGL).
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "render/gl/gpu_renderer.h"

namespace velmora::test {

class GlWindow {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  // The shared window, or null with `why` set.
  static platform::IWindow* get(std::string& why) {
    GlWindow& instance = shared();
    why = instance.why_;
    return instance.window_.get();
  }

  // The GPU renderer on the shared window, made once: compiling its programs is the slow
  // part on a CPU rasteriser. Null with `why` set.
  static std::shared_ptr<CGpuRenderer> renderer(std::string& why) {
    GlWindow& instance = shared();
    if (!instance.renderer_ && instance.window_) {
      auto made = std::make_shared<CGpuRenderer>();
      if (made->initialize(instance.window_.get())) {
        instance.why_ = made->failure();
      } else {
        instance.renderer_ = made;
      }
    }
    why = instance.why_;
    return instance.renderer_;
  }

  // Another OpenGL window of the same size (tests that give its context away); null when
  // there is no shared one.
  static std::unique_ptr<platform::IWindow> another() {
    GlWindow& instance = shared();
    return instance.platform_ ? instance.platform_->createWindow(desc()) : nullptr;
  }

 private:
  static GlWindow& shared() {
    static GlWindow instance;
    return instance;
  }
  static platform::WindowDesc desc() {
    platform::WindowDesc desc;
    desc.title = "velmora GL tests";
    desc.clientWidth = kWidth;
    desc.clientHeight = kHeight;
    desc.visible = false;
    desc.openGl = true;
    return desc;
  }

  GlWindow() {
    if (!platform::hasDisplay()) {
      why_ = "no display (set DISPLAY or install Xvfb)";
      return;
    }
    platform_ = platform::createSdlPlatform();
    if (!platform_) {
      why_ = "SDL cannot start";
      return;
    }
    window_ = platform_->createWindow(desc());
    if (!window_ || !window_->makeGlContextCurrent()) {
      window_.reset();
      why_ = "no OpenGL context can be made";
    }
  }

  std::unique_ptr<platform::IPlatform> platform_;
  std::unique_ptr<platform::IWindow> window_;
  // Before the window in destruction order: the renderer needs its context.
  std::shared_ptr<CGpuRenderer> renderer_;
  std::string why_;
};

}  // namespace velmora::test
