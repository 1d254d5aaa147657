// velmora-demo-images LOOSE_DIR PACK_DIR: draws the demo game's pictures so that the
// repository holds no binary art. Backgrounds and rule images go loose next to the
// scenarios, the character's animation frames into the folder packed as root.pfs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "display/surface.h"
#include "image/png_writer.h"
#include "render/memory_surface.h"

namespace velmora {
namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

struct Colour {
  double r, g, b;
};

Colour mix(const Colour& a, const Colour& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint8_t byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

void put(ISurface& s, int x, int y, const Colour& c, double alpha = 1.0) {
  uint8_t* p = s.getRow(y) + x * 4;
  p[0] = byte(c.b);
  p[1] = byte(c.g);
  p[2] = byte(c.r);
  p[3] = byte(alpha * 255);
}

Colour get(ISurface& s, int x, int y) {
  const uint8_t* p = s.getRow(y) + x * 4;
  return {double(p[2]), double(p[1]), double(p[0])};
}

// The share of the pixel (x, y) inside a shape, from 4 x 4 samples, so edges are smooth.
double coverage(int x, int y, const std::function<bool(double, double)>& inside) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
  }
  return hits / 16.0;
}

// Paints a shape in a colour over whatever the surface holds (straight alpha "over"); the
// shape lies within rows [top, bottom).
void paint(ISurface& s, const Colour& c, const std::function<bool(double, double)>& inside,
           int top = 0, int bottom = 1 << 30) {
  for (int y = std::max(top, 0); y < std::min(bottom, s.getHeight()); ++y) {
    for (int x = 0; x < s.getWidth(); ++x) {
      const double a = coverage(x, y, inside);
      if (a == 0) continue;
      const uint8_t* p = s.getRow(y) + x * 4;
      const double below = p[3] / 255.0;
      const double out = a + below * (1 - a);
      const Colour mixed = mix(get(s, x, y), c, below > 0 ? a / out : 1.0);
      put(s, x, y, mixed, out);
    }
  }
}

bool save(ISurface& surface, const std::string& path) {
  if (writePngFile(surface, path)) {
    std::fprintf(stderr, "velmora-demo-images: cannot write %s\n", path.c_str());
    return true;
  }
  return false;
}

// Sky from top to horizon, two rows of hills, a sun or stars.
bool drawBackground(const std::string& path, const Colour& top, const Colour& horizon,
                    const Colour& farHills, const Colour& nearHills, bool night) {
  CSurface s;
  if (s.create(kScreenWidth, kScreenHeight, kSurfaceRgb32, false)) return true;
  for (int y = 0; y < kScreenHeight; ++y) {
    const Colour c = mix(top, horizon, y / 520.0);
    for (int x = 0; x < kScreenWidth; ++x) put(s, x, y, c);
  }
  if (night) {
    // A fixed scatter of stars (a small linear congruential sequence).
    uint32_t seed = 12345;
    for (int i = 0; i < 140; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int x = int(seed >> 8) % kScreenWidth;
      seed = seed * 1103515245u + 12345u;
      const int y = int(seed >> 8) % 300;
      const double glow = 0.4 + 0.6 * ((seed >> 4) & 0xFF) / 255.0;
      put(s, x, y, mix(get(s, x, y), {255, 250, 230}, glow));
    }
  } else {
    const double cx = 1010, cy = 150;
    for (int y = 0; y < 330; ++y) {
      for (int x = 800; x < kScreenWidth; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (d < 180) put(s, x, y, mix(get(s, x, y), {255, 245, 200}, std::pow(1 - d / 180, 2)));
      }
    }
    paint(
        s, {255, 244, 190}, [&](double x, double y) { return std::hypot(x - cx, y - cy) < 58; }, 80,
        220);
  }
  paint(
      s, farHills,
      [](double x, double y) {
        return y > 470 + 45 * std::sin(x / 170.0) + 18 * std::sin(x / 53.0 + 2);
      },
      400);
  paint(
      s, nearHills,
      [](double x, double y) {
        return y > 575 + 35 * std::sin(x / 125.0 + 1) + 10 * std::sin(x / 41.0);
      },
      520);
  return save(s, path);
}

// A simple figure 240 x 400 on a transparent ground; eyes open by `open` (0..1) and the
// whole figure lifted by `lift` pixels.
bool drawCharacter(const std::string& path, double open, double lift) {
  CSurface s;
  if (s.create(240, 400, kSurfaceArgb32, false)) return true;
  const double hy = 92 - lift;
  paint(s, {70, 110, 200}, [&](double x, double y) {
    // A body widening towards the bottom, with rounded shoulders.
    if (y < 150 - lift) return false;
    const double half = 55 + (y - 150 + lift) * 0.18;
    if (y < 190 - lift)
      return std::hypot(std::max(std::abs(x - 120) - (half - 40), 0.0), y - (190 - lift)) < 40;
    return std::abs(x - 120) < half;
  });
  paint(s, {255, 224, 196}, [&](double x, double y) { return std::hypot(x - 120, y - hy) < 60; });
  paint(s, {85, 52, 40}, [&](double x, double y) {
    return std::hypot(x - 120, y - hy + 6) < 64 && y < hy - 18 + 0.25 * std::abs(x - 120);
  });
  const double eyeHeight = std::max(10 * open, 1.2);
  for (const double ex : {97.0, 143.0}) {
    paint(s, {40, 40, 60}, [&](double x, double y) {
      const double dx = (x - ex) / 7, dy = (y - hy - 4) / eyeHeight;
      return dx * dx + dy * dy < 1;
    });
  }
  paint(s, {200, 90, 90}, [&](double x, double y) {
    return std::abs(x - 120) < 14 && std::abs(y - hy - 36 + 0.025 * (x - 120) * (x - 120)) < 2.5;
  });
  return save(s, path);
}

// An 8-bit rule image: 0 is revealed first, 255 last.
bool drawRule(const std::string& path, int width, int height,
              const std::function<double(int, int)>& value) {
  CSurface s;
  if (s.create(width, height, kSurfaceGray8, false)) return true;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) s.getRow(y)[x] = byte(value(x, y));
  }
  return save(s, path);
}

int run(const std::string& loose, const std::string& packed) {
  bool failed = drawBackground(loose + "/bg_day.png", {70, 130, 220}, {200, 228, 250},
                               {96, 162, 104}, {58, 128, 72}, false);
  failed = failed || drawBackground(loose + "/bg_dusk.png", {28, 24, 70}, {236, 128, 92},
                                    {64, 44, 78}, {34, 26, 46}, true);
  // A blink: open, half, closed, half, with a small bob while the eyes are shut.
  const double opens[] = {1.0, 0.45, 0.0, 0.45};
  const double lifts[] = {0, 1, 2, 1};
  for (int i = 0; i < 4 && !failed; ++i) {
    failed = drawCharacter(packed + "/chara_" + std::to_string(i) + ".png", opens[i], lifts[i]);
  }
  // The iris opens from the centre of the screen.
  const double farthest = std::hypot(kScreenWidth / 2.0, kScreenHeight / 2.0);
  failed =
      failed || drawRule(loose + "/rule_iris.png", kScreenWidth, kScreenHeight, [&](int x, int y) {
        return 255 * std::hypot(x - kScreenWidth / 2.0, y - kScreenHeight / 2.0) / farthest;
      });
  // A small diamond, tiled over the screen by the transition.
  failed = failed || drawRule(loose + "/rule_diamonds.png", 64, 64, [](int x, int y) {
             return (std::abs(x - 31.5) + std::abs(y - 31.5)) * 4;
           });
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmora-demo-images LOOSE_DIR PACK_DIR\n");
    return 2;
  }
  return velmora::run(argv[1], argv[2]);
}
