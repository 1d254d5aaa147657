#pragma once
// Helpers of the end-to-end scene tests: a game folder run headless by the built program,
// its screenshots decoded, and the frame clock of headless runs.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "image/png.h"
#include "render/memory_surface.h"
#include "support/file_text.h"
#include "support/temp_folder.h"

namespace velmora::test {

struct Rgb {
  int r, g, b;
};

// The pixels of a screenshot or any PNG; empty when it is missing or does not decode.
class Shot {
 public:
  explicit Shot(const std::filesystem::path& file) {
    const std::string bytes = slurp(file);
    CPng png;
    ok_ = !bytes.empty() &&
          !png.decode(surface_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  bool ok() const { return ok_; }
  int width() const { return surface_.getWidth(); }
  int height() const { return surface_.getHeight(); }
  uint32_t pixel(int x, int y) const { return surface_.getPixel({x, y}); }
  Rgb at(int x, int y) const {
    const uint32_t p = pixel(x, y);
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  }

 private:
  CSurface surface_;
  bool ok_ = false;
};

// Each channel within `tolerance` steps of the expected value.
inline ::testing::AssertionResult nearBy(const Rgb& got, double r, double g, double b,
                                         double tolerance) {
  if (std::abs(got.r - r) <= tolerance && std::abs(got.g - g) <= tolerance &&
      std::abs(got.b - b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b
                                       << ") expected (" << r << "," << g << "," << b << ")";
}

// Blend results may round either way by one step.
inline ::testing::AssertionResult near(const Rgb& got, double r, double g, double b) {
  return nearBy(got, r, g, b, 1);
}

// Exactly this colour.
inline ::testing::AssertionResult same(const Rgb& got, uint32_t rgb) {
  return nearBy(got, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 0);
}

// Frame k of a headless run starts at 1000 + floor(k x 50 / 3) ms.
inline double frameTime(int frame) { return 1000 + (frame * 50) / 3; }

// The value a linear 0..1 ramp that started at `start` over `duration` ms has on frame k.
inline double ramp(int frame, double start, double duration) {
  return std::clamp((frameTime(frame) - start) / duration, 0.0, 1.0);
}

// A shot requested for frame N shows the last frame drawn by then, which the frame pacing
// may have left a frame or two behind: the pixel must match one of those frames.
template <typename Expected>
::testing::AssertionResult nearRecentFrame(const Rgb& got, int frame, Expected expected) {
  for (int k = frame; k >= frame - 2; --k) {
    const auto [r, g, b] = expected(k);
    if (near(got, r, g, b)) return ::testing::AssertionSuccess();
  }
  const auto [r, g, b] = expected(frame);
  return near(got, r, g, b) << " (frame " << frame << ")";
}

// A game folder with a 320 x 240 UTF-8 system.ini, run headless by the built program
// with debug logging; the data folder of the run (XDG_DATA_HOME) is the output folder.
class HeadlessGame : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n");
  }
  // Runs the game headless with the input script; returns the exit status.
  int run(const std::string& input, int frames) {
    const std::string inputFile = out_.write("input.txt", input);
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + out_.str() + "' '" VELMORA_EXE "' '" +
        game_.str() + "' -headless -debug 1 -frames " + std::to_string(frames) + " -input '" +
        inputFile + "' -log '" + (out_.path() / "log.txt").string() + "' 2>'" +
        (out_.path() / "err.txt").string() + "'";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string shot(const std::string& name) const { return (out_.path() / name).string(); }
  std::string log() const { return slurp(out_.path() / "log.txt"); }
  std::string err() const { return slurp(out_.path() / "err.txt"); }

  TempFolder game_;
  TempFolder out_;
};

}  // namespace velmora::test
