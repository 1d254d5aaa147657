// Layer modes and opacity set by lyprop, drawn by the software renderer over an opaque
// background: each square of one scene is checked against the integer blend arithmetic.
#include <string>
#include <vector>

#include "shot.h"

namespace velmora::test {
namespace {

// One channel of the opaque-target blend (arithmetic shifts, as the renderer does).
int blendChannel(const std::string& mode, bool hasAlpha, int a, int sa, int s, int d) {
  if (mode == "normal") {
    if (!hasAlpha) return a == 255 ? s : d + ((a * (s - d)) >> 8);
    return a == 255 ? d + ((sa * (s - d)) >> 8) : d + ((sa * ((a * (s - d)) >> 8)) >> 8);
  }
  const int weighted = hasAlpha ? (a == 255 ? (sa * s) >> 8 : (sa * ((a * s) >> 8)) >> 8)
                                : (a == 255 ? s : (a * s) >> 8);
  if (mode == "add") return std::min(255, d + weighted);
  if (mode == "screen") {
    if (!hasAlpha && a == 255) return std::min(255, d + s - d * s / 256);
    return std::min(255, weighted + d - ((d * weighted) >> 8));
  }
  // multiply
  if (!hasAlpha && a == 255) return (s * d) >> 8;
  const int inverse = hasAlpha ? (a == 255 ? (sa * (255 - s)) >> 8
                                           : (sa * ((a * (255 - s)) >> 8)) >> 8)
                               : (a * (255 - s)) >> 8;
  return (d * (255 - inverse)) >> 8;
}

class BlendModesE2eTest : public HeadlessGame {};

TEST_F(BlendModesE2eTest, LayerModesAndOpacityFollowTheBlendArithmetic) {
  struct Case {
    const char* mode;
    const char* colour;  // as written in the tag
    int alpha;           // lyprop alpha, 0..255
  };
  const std::vector<Case> cases = {
      {"normal", "c83c14", 255}, {"normal", "c83c14", 128},   {"normal", "80c83c14", 255},
      {"normal", "80c83c14", 64}, {"add", "c83c14", 255},     {"add", "c83c14", 100},
      {"add", "80c83c14", 255},  {"multiply", "c83c14", 255}, {"multiply", "c83c14", 128},
      {"multiply", "c0c83c14", 200}, {"screen", "c83c14", 255}, {"screen", "808080", 255},
      {"screen", "80c83c14", 180}};
  // The background: 100, 128, 150 (R, G, B); squares of 20 x 20 in a row every 24 pixels.
  std::string scenario = "[lyc id=bg width=320 height=240 color=648096]\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string id = "s" + std::to_string(i);
    scenario += "[lyc id=" + id + " width=20 height=20 color=" + cases[i].colour + "]\n[lyprop id=" +
                id + " left=" + std::to_string(4 + 24 * i) + " top=100 alpha=" +
                std::to_string(cases[i].alpha) + " layermode=" + cases[i].mode + "]\n";
  }
  scenario += "[flip]\n[stop]\n";
  game_.write("main.iet", scenario);
  ASSERT_EQ(run("3 shot " + shot("modes.png") + "\n", 5), 0) << err();
  EXPECT_EQ(log(), "");
  const Shot modes(shot("modes.png"));
  ASSERT_TRUE(modes.ok());
  const int background[3] = {100, 128, 150};
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const uint32_t argb = uint32_t(std::stoul(c.colour, nullptr, 16));
    const bool hasAlpha = std::string(c.colour).size() == 8;
    const int sa = hasAlpha ? int(argb >> 24) : 255;
    // The layer's opacity as the renderer receives it: floor(alpha / 255 x 255 + 0.5).
    const int a = int(std::floor(float(c.alpha) / 255.0f * 255.0f + 0.5f));
    const int source[3] = {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
    int expected[3];
    for (int ch = 0; ch < 3; ++ch) {
      expected[ch] = blendChannel(c.mode, hasAlpha, a, sa, source[ch], background[ch]);
    }
    const int x = 4 + 24 * int(i) + 10;
    EXPECT_TRUE(nearBy(modes.at(x, 110), expected[0], expected[1], expected[2], 0))
        << c.mode << " " << c.colour << " alpha " << c.alpha;
    // Outside the square the background is untouched.
    EXPECT_TRUE(nearBy(modes.at(x, 90), 100, 128, 150, 0)) << i;
  }
}

}  // namespace
}  // namespace velmora::test
