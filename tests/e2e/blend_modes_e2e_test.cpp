// Layer modes and opacity set by lyprop, drawn by the software renderer over an opaque
// background: each square of one scene is checked against pixels worked out by hand.
#include <string>
#include <vector>

#include "shot.h"

namespace velmora::test {
namespace {

class BlendModesE2eTest : public HeadlessGame {};

TEST_F(BlendModesE2eTest, LayerModesAndOpacityFollowTheBlendArithmetic) {
  // Squares of colour s = (200, 60, 20) (c83c14), at colour alpha sa and layer opacity a,
  // over the opaque background d = (100, 128, 150); s - d = (100, -68, -130). Shifts are
  // arithmetic (they round towards minus infinity).
  struct Case {
    const char* mode;
    const char* colour;  // as written in the tag
    int alpha;           // lyprop alpha, 0..255: the opacity a the renderer gets
    uint32_t expected;
  };
  const std::vector<Case> cases = {
      // Opaque: s.
      {"normal", "c83c14", 255, 0xC83C14},
      // d + (a (s - d) >> 8): 100 + 50, 128 + (-8704 >> 8 = -34), 150 + (-16640 >> 8 = -65).
      {"normal", "c83c14", 128, 0x965E55},
      // d + (sa (s - d) >> 8) with sa = 128: the same.
      {"normal", "80c83c14", 255, 0x965E55},
      // d + (sa (a (s - d) >> 8) >> 8): a (s - d) >> 8 = 25, -17, -33, then
      // 100 + (3200 >> 8 = 12), 128 + (-2176 >> 8 = -9), 150 + (-4224 >> 8 = -17).
      {"normal", "80c83c14", 64, 0x707785},
      // min(255, d + w) with w = s: 300 -> 255, 188, 170.
      {"add", "c83c14", 255, 0xFFBCAA},
      // w = a s >> 8 = 78, 23, 7: 178, 151, 157.
      {"add", "c83c14", 100, 0xB2979D},
      // w = sa s >> 8 = 100, 30, 10: 200, 158, 160.
      {"add", "80c83c14", 255, 0xC89EA0},
      // s d >> 8 = 20000 >> 8 = 78, 7680 >> 8 = 30, 3000 >> 8 = 11.
      {"multiply", "c83c14", 255, 0x4E1E0B},
      // d (255 - i) >> 8 with i = a (255 - s) >> 8 = 27, 97, 117: 100 x 228 >> 8 = 89,
      // 128 x 158 >> 8 = 79, 150 x 138 >> 8 = 80.
      {"multiply", "c83c14", 128, 0x594F50},
      // i = sa (a (255 - s) >> 8) >> 8 with sa = 192: a (255 - s) >> 8 = 42, 152, 183,
      // i = 31, 114, 137; 100 x 224 >> 8 = 87, 128 x 141 >> 8 = 70, 150 x 118 >> 8 = 69.
      {"multiply", "c0c83c14", 200, 0x574645},
      // min(255, d + s - d s / 256): 300 - 78, 188 - 30, 170 - 11.
      {"screen", "c83c14", 255, 0xDE9E9F},
      // s = 128: 228 - 50, 256 - 64, 278 - 75.
      {"screen", "808080", 255, 0xB2C0CB},
      // w = sa (a s >> 8) >> 8: a s >> 8 = 140, 42, 14, w = 70, 21, 7; min(255, w + d -
      // (d w >> 8)): 170 - 27, 149 - 10, 157 - 4.
      {"screen", "80c83c14", 180, 0x8F8B99}};
  // The background: 100, 128, 150 (R, G, B); squares of 20 x 20 in a row every 24 pixels.
  std::string scenario = "[lyc id=bg width=320 height=240 color=648096]\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string id = "s" + std::to_string(i);
    scenario += "[lyc id=" + id + " width=20 height=20 color=" + cases[i].colour +
                "]\n[lyprop id=" + id + " left=" + std::to_string(4 + 24 * i) +
                " top=100 alpha=" + std::to_string(cases[i].alpha) + " layermode=" + cases[i].mode +
                "]\n";
  }
  scenario += "[flip]\n[stop]\n";
  game_.write("main.iet", scenario);
  ASSERT_EQ(run("3 shot " + shot("modes.png") + "\n", 5), 0) << err();
  EXPECT_EQ(log(), "");
  const Shot modes(shot("modes.png"));
  ASSERT_TRUE(modes.ok());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const int x = 4 + 24 * int(i) + 10;
    EXPECT_TRUE(same(modes.at(x, 110), c.expected))
        << c.mode << " " << c.colour << " alpha " << c.alpha;
    // Outside the square the background is untouched.
    EXPECT_TRUE(same(modes.at(x, 90), 0x648096)) << i;
  }
}

}  // namespace
}  // namespace velmora::test
