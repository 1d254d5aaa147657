// Scenes built from generated images (PNG rules and strips, a small layered document): pixel
// edits, rule transitions, animation frames and saved thumbnails, run headless by the built
// program. Edits, blends and thumbnails are compared with pixels worked out by hand, rule
// transitions and animations with the mask and timing they follow.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/shot.h"
#include "image/png.h"
#include "render/memory_surface.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::frameTime;
using test::nearBy;
using test::same;
using test::Shot;
using test::slurp;

// Writes a generated image as PNG: grey surfaces take the low byte of the pixel function.
void writePng(const fs::path& file, int width, int height, int32_t format,
              const std::function<uint32_t(int x, int y)>& pixel) {
  CSurface surface;
  ASSERT_FALSE(surface.create(width, height, format, false));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = surface.getRow(y);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      if (format == kSurfaceGray8) {
        row[x] = uint8_t(p);
      } else {
        for (int c = 0; c < 4; ++c) row[x * 4 + c] = uint8_t(p >> (8 * c));
      }
    }
  }
  CPng png;
  ASSERT_FALSE(png.save(surface, file.string()));
}

// A line that holds the script for `ms` while changing nothing: a sync tween of a layer's
// left from and to the same value.
std::string hold(const std::string& id, int left, int ms) {
  return "[lytween id=" + id + " param=left from=" + std::to_string(left) +
         " to=" + std::to_string(left) + " time=" + std::to_string(ms) + " sync=1]\n";
}

// A scenario error as the log writes it: the tag with its parameters sorted and quoted.
std::string logLine(int line, const std::string& name,
                    std::vector<std::pair<std::string, std::string>> params,
                    const std::string& message) {
  std::sort(params.begin(), params.end());
  std::string tag = "[" + name;
  for (const auto& [key, value] : params) tag += " " + key + "=\"" + value + "\"";
  return "main.iet(" + std::to_string(line) + "): " + tag + "] " + message + "\n";
}

uint32_t rgbOf(uint32_t argb) { return argb & 0xFFFFFF; }

// ---------------------------------------------------------------------------------------
// lyedit

class SceneE2eTest : public test::HeadlessGame {
 protected:
  void screenSize(int width, int height, const std::string& extra = "") {
    game_.write("system.ini", "[WINDOWS]\nWIDTH=" + std::to_string(width) + "\nHEIGHT=" +
                                  std::to_string(height) + "\nCHARSET=UTF-8\n" + extra);
  }
  fs::path gamePath(const std::string& name) const { return game_.path() / name; }
};

TEST_F(SceneE2eTest, LyeditModesEditACopyOfTheImage) {
  // Four pixels with bytes at both ends of the range and in between:
  // (200, 100, 50), (255, 255, 255), (0, 0, 0), (10, 128, 240).
  const uint32_t source[4] = {0xFFC86432u, 0xFFFFFFFFu, 0xFF000000u, 0xFF0A80F0u};
  writePng(gamePath("src.png"), 4, 1, kSurfaceRgb32, [&](int x, int) { return source[x]; });
  struct Edit {
    std::string mode;
    std::string colour;    // as written in the tag, empty when absent
    uint32_t expected[4];  // the four edited pixels, worked out below
  };
  // Luminance L = 0.298912 r + 0.586611 g + 0.114478 b:
  //   (200, 100, 50): 59.7824 + 58.6611 + 5.7239 = 124.1674
  //   (255, 255, 255): 255 x 1.000001 = 255.000255
  //   (10, 128, 240): 2.98912 + 75.086208 + 27.47472 = 105.550048
  const std::vector<Edit> edits = {
      // 255 - c.
      {"negative", "", {0x379BCD, 0x000000, 0xFFFFFF, 0xF57F0F}},
      // trunc(L): 124 = 7C, 255, 0, 105 = 69.
      {"gray", "", {0x7C7C7C, 0xFFFFFF, 0x000000, 0x696969}},
      // trunc(L x 240) >> 8, trunc(L x 200) >> 8, trunc(L x 145) >> 8:
      //   124.1674: 29800 >> 8 = 116 (74), 24833 >> 8 = 97 (61), 18004 >> 8 = 70 (46)
      //   255.000255: 61200 >> 8 = 239 (EF), 51000 >> 8 = 199 (C7), 36975 >> 8 = 144 (90)
      //   105.550048: 25332 >> 8 = 98 (62), 21110 >> 8 = 82 (52), 15304 >> 8 = 59 (3B)
      {"sepia", "", {0x746146, 0xEFC790, 0x000000, 0x62523B}},
      // min(255, c + (40, 50, 80)): C8+40 and F0+80 saturate.
      {"add", "405080", {0xFFB4B2, 0xFFFFFF, 0x405080, 0x4AD0FF}},
      {"add", "00000000", {0xC86432, 0xFFFFFF, 0x000000, 0x0A80F0}},
      // c x 255 >> 8: 200 -> 199 (C7), 100 -> 99 (63), 50 -> 49 (31), 255 -> 254 (FE),
      // 10 -> 9, 128 -> 127 (7F), 240 -> 239 (EF).
      {"multiply", "ffffff", {0xC76331, 0xFEFEFE, 0x000000, 0x097FEF}},
      // c x (128, 64, 192) >> 8: (25600, 6400, 9600) >> 8 = (100, 25, 37) = 64 19 25;
      // (32640, 16320, 48960) >> 8 = 7F 3F BF; (1280, 8192, 46080) >> 8 = 05 20 B4.
      {"multiply", "0x8040c0", {0x641925, 0x7F3FBF, 0x000000, 0x0520B4}},
  };
  // One layer per edit on row 2i, all showing the same file; "orig" is never edited.
  std::string script = "[lyc id=orig file=src.png]\n[lyprop id=orig left=0 top=40]\n";
  for (size_t i = 0; i < edits.size(); ++i) {
    const std::string id = "e" + std::to_string(i);
    script += "[lyc id=" + id + " file=src.png]\n[lyprop id=" + id +
              " left=0 top=" + std::to_string(2 * i) + "]\n[lyedit id=" + id +
              " mode=" + edits[i].mode +
              (edits[i].colour.empty() ? "" : " color=" + edits[i].colour) + "]\n";
  }
  script += "[flip]\n[stop]\n";
  game_.write("main.iet", script);
  ASSERT_EQ(run("2 shot " + shot("edits.png") + "\n", 4), 0) << err();
  EXPECT_EQ(log(), "");
  const Shot s(shot("edits.png"));
  ASSERT_TRUE(s.ok());
  for (size_t i = 0; i < edits.size(); ++i) {
    for (int x = 0; x < 4; ++x) {
      // Opaque layers at full opacity are copied to the screen.
      EXPECT_TRUE(same(s.at(x, int(2 * i)), edits[i].expected[x]))
          << edits[i].mode << " " << edits[i].colour << " pixel " << x;
    }
  }
  for (int x = 0; x < 4; ++x) EXPECT_TRUE(same(s.at(x, 40), rgbOf(source[x]))) << x;
}

TEST_F(SceneE2eTest, LyeditOnImagesWithAlphaAndBlendsClippedToTheLayer) {
  // over.png: 4 x 4 with alpha 0, 128, 255, 64 by column.
  const uint32_t alphaOf[4] = {0x00, 0x80, 0xFF, 0x40};
  auto over = [&](int x, int y) {
    return alphaOf[x] << 24 | uint32_t(200 - 40 * y) << 16 | 0x6400u | uint32_t(30 + 50 * x);
  };
  writePng(gamePath("over.png"), 4, 4, kSurfaceArgb32, over);
  game_.write("main.iet",
              // add reaches the alpha byte too; multiply leaves it.
              "[lyc id=add width=4 height=4 color=80ff0000]\n"
              "[lyedit id=add mode=add color=40102030]\n"
              "[lyc id=mul width=4 height=4 color=80ffffff]\n"
              "[lyprop id=mul left=10]\n"
              "[lyedit id=mul mode=multiply color=ffffff]\n"
              // Two blends onto one opaque layer: one over its right and bottom edges, one
              // over its top-left corner.
              "[lyc id=bl width=6 height=4 color=102030]\n"
              "[lyprop id=bl left=100 top=100]\n"
              "[lyedit id=bl mode=blend file=over left=3 top=1]\n"
              "[lyedit id=bl mode=blend file=over.png left=-2 top=-2]\n"
              // Failures leave everything as it was.
              "[lyedit id=bl mode=blend file=nosuch left=0 top=0]\n"
              "[lyedit id=nosuch mode=negative]\n"
              "[flip]\n[stop]\n");
  ASSERT_EQ(run("2 shot " + shot("alpha.png") + "\n", 4), 0) << err();
  EXPECT_EQ(
      log(),
      logLine(10, "lyedit",
              {{"id", "bl"}, {"mode", "blend"}, {"file", "nosuch"}, {"left", "0"}, {"top", "0"}},
              "指定されたファイルは見つからないか、非対応形式です。") +
          logLine(11, "lyedit", {{"id", "nosuch"}, {"mode", "negative"}},
                  "指定されたレイヤーが見つかりません。"));
  const Shot s(shot("alpha.png"));
  ASSERT_TRUE(s.ok());
  // 0xC0 alpha over black: (192 x byte) >> 8 of (ff, 20, 30).
  EXPECT_TRUE(same(s.at(1, 1), (192 * 255 >> 8) << 16 | (192 * 0x20 >> 8) << 8 | 192 * 0x30 >> 8));
  // White multiplied by white is 254 under the untouched 0x80 alpha: 128 x 254 >> 8.
  EXPECT_TRUE(same(s.at(11, 1), 0x7F7F7Fu));

  // The layer's pixels after both blends: the normal blend of a source with alpha onto an
  // opaque image, d + (sa (s - d) >> 8), with d = (16, 32, 48). over(col, row) is
  // (200 - 40 row, 100, 30 + 50 col) at alpha 0, 128, 255, 64 by column.
  // Placed at (3, 1) it covers x 3-5, y 1-3 with columns 0-2, rows 0-2:
  //   column 0, alpha 0: unchanged 102030
  //   column 1, alpha 128, s = (200 | 160 | 120, 100, 80):
  //     R 16 + (128 x 184 | 144 | 104 >> 8) = 16 + 92 | 72 | 52 = 6C | 58 | 44,
  //     G 32 + (128 x 68 >> 8) = 66 = 42, B 48 + (128 x 32 >> 8) = 64 = 40
  //   column 2, alpha 255, s = (200 | 160 | 120, 100, 130):
  //     R 16 + (255 x 184 | 144 | 104 >> 8) = 16 + 183 | 143 | 103 = C7 | 9F | 77,
  //     G 32 + (255 x 68 >> 8) = 32 + 67 = 63, B 48 + (255 x 82 >> 8) = 48 + 81 = 81
  // Placed at (-2, -2) it covers x 0-1, y 0-1 with columns 2-3, rows 2-3:
  //   column 2, alpha 255, rows 2 | 3: R 16 + (255 x 104 | 64 >> 8) = 77 | 4F, G 63, B 81
  //   column 3, alpha 64, s = (120 | 80, 100, 180): R 16 + (64 x 104 | 64 >> 8) = 2A | 20,
  //     G 32 + (64 x 68 >> 8) = 49 = 31, B 48 + (64 x 132 >> 8) = 81 = 51
  const uint32_t layer[4][6] = {
      {0x776381, 0x2A3151, 0x102030, 0x102030, 0x102030, 0x102030},
      {0x4F6381, 0x203151, 0x102030, 0x102030, 0x6C4240, 0xC76381},
      {0x102030, 0x102030, 0x102030, 0x102030, 0x584240, 0x9F6381},
      {0x102030, 0x102030, 0x102030, 0x102030, 0x444240, 0x776381},
  };
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_TRUE(same(s.at(100 + x, 100 + y), layer[y][x])) << x << "," << y;
    }
  }
  // Nothing beyond the layer.
  EXPECT_TRUE(same(s.at(106, 101), 0));
  EXPECT_TRUE(same(s.at(103, 104), 0));
}

// ---------------------------------------------------------------------------------------
// Rule transitions

// The integer threshold of a rule transition started on frame 1 (1016 ms), tweened
// linearly from -vague to 255 + vague over `time` ms and truncated.
int maskStepAt(int frame, int vague, int time) {
  const double t = std::clamp(frameTime(frame) - 1016.0, 0.0, double(time));
  return int(std::trunc(-vague + (255.0 + 2 * vague) * t / time));
}

// How much of the new picture shows at rule value u.
double revealed(int u, int step, int vague) {
  if (vague == 0) return u <= step ? 1.0 : 0.0;
  return std::clamp((step + vague - u) / (2.0 * vague), 0.0, 1.0);
}

TEST_F(SceneE2eTest, RuleTransitionRevealsByRuleValueWithASoftEdge) {
  screenSize(256, 16);
  // A screen-sized horizontal gradient: the rule value of column x is x.
  writePng(gamePath("grad.png"), 256, 16, kSurfaceGray8, [](int x, int) { return uint32_t(x); });
  constexpr uint32_t kOld = 0x204080, kNew = 0xFFC010;  // channels rising and falling
  for (const int vague : {32, 0}) {
    SCOPED_TRACE("vague " + std::to_string(vague));
    game_.write("main.iet",
                "[lyc id=bg width=256 height=16 color=204080]\n[flip]\n"
                "[lyc id=bg width=256 height=16 color=ffc010]\n"
                "[trans type=2 rule=grad time=1000 vague=" +
                    std::to_string(vague) +
                    "]\n"
                    "[var name=f.after data=1]\n[stop]\n");
    const std::string during = shot("vars30.txt");
    ASSERT_EQ(run("10 shot " + shot("f10.png") + "\n30 shot " + shot("f30.png") + "\n30 dumpvars " +
                      during + "\n50 shot " + shot("f50.png") + "\n66 shot " + shot("f66.png") +
                      "\n66 dumpvars " + shot("vars66.txt") + "\n",
                  68),
              0)
        << err();
    EXPECT_EQ(log(), "");
    for (const int frame : {10, 30, 50}) {
      const Shot s(shot("f" + std::to_string(frame) + ".png"));
      ASSERT_TRUE(s.ok()) << frame;
      const int step = maskStepAt(frame, vague, 1000);
      // Rows 0, 7 and 15; the first mismatch is reported with the count.
      int wrong = 0;
      std::string first;
      for (int i = 0; i < 256 * 3; ++i) {
        const int u = i % 256, y = (i / 256) * 15 / 2;
        const double f = revealed(u, step, vague);
        auto mix = [&](int shift) {
          const int o = (kOld >> shift) & 0xFF, n = (kNew >> shift) & 0xFF;
          // A fully revealed pixel has mask 255 and goes through the normal blend of a
          // source with alpha 255: o + (255 (n - o) >> 8), a step short where n > o.
          if (f == 1.0) return double(o + ((255 * (n - o)) >> 8));
          return o + (n - o) * f;
        };
        // Fully shown and fully hidden pixels are exact; the integer mask and blend round
        // the soft edge by a step at most.
        const ::testing::AssertionResult ok =
            nearBy(s.at(u, y), mix(16), mix(8), mix(0), f == 0.0 || f == 1.0 ? 0 : 1);
        if (!ok && wrong++ == 0) first = "rule " + std::to_string(u) + ": " + ok.message();
      }
      EXPECT_EQ(wrong, 0) << "frame " << frame << " step " << step << ", first at " << first;
    }
    // The script waits for the transition, which ends with the new page shown.
    EXPECT_EQ(slurp(during).find("f.after"), std::string::npos);
    EXPECT_NE(slurp(shot("vars66.txt")).find("f.after=1"), std::string::npos);
    const Shot end(shot("f66.png"));
    ASSERT_TRUE(end.ok());
    for (const int x : {0, 128, 255}) EXPECT_TRUE(same(end.at(x, 3), kNew)) << x;
  }
}

TEST_F(SceneE2eTest, SmallRuleIsTiledWithAHardEdge) {
  screenSize(256, 16);
  // A 3 x 2 rule, so that swapped axes or a wrong row length show.
  const int rule[2][3] = {{0, 100, 200}, {50, 150, 250}};
  writePng(gamePath("tile.png"), 3, 2, kSurfaceGray8,
           [&](int x, int y) { return uint32_t(rule[y][x]); });
  game_.write("main.iet",
              "[lyc id=bg width=256 height=16 color=000000]\n[flip]\n"
              "[lyc id=bg width=256 height=16 color=ffffff]\n"
              "[trans type=2 rule=tile time=1000]\n[stop]\n");
  ASSERT_EQ(run("12 shot " + shot("f12.png") + "\n29 shot " + shot("f29.png") + "\n", 31), 0)
      << err();
  EXPECT_EQ(log(), "");
  for (const int frame : {12, 29}) {
    const Shot s(shot("f" + std::to_string(frame) + ".png"));
    ASSERT_TRUE(s.ok());
    const int step = maskStepAt(frame, 0, 1000);
    int shown = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 256; ++x) {
        const bool revealedHere = rule[y % 2][x % 3] <= step;
        shown += revealedHere;
        // Revealed white over black: 0 + (255 x 255 >> 8) through the masked blend.
        ASSERT_TRUE(same(s.at(x, y), revealedHere ? 0xFEFEFE : 0))
            << "frame " << frame << " step " << step << " at " << x << "," << y;
      }
    }
    EXPECT_GT(shown, 0) << frame;
  }
}

TEST_F(SceneE2eTest, UnusableRulesAreReportedAndChangeNothing) {
  writePng(gamePath("colour.png"), 8, 8, kSurfaceRgb32, [](int x, int) { return 0xFF000000u | x; });
  game_.write("main.iet",
              "[lyc id=bg width=320 height=240 color=204080]\n[flip]\n"
              "[lyc id=bg width=320 height=240 color=ffc010]\n"
              "[trans type=2 rule=colour time=500 vague=8]\n"
              "[trans type=2 rule=nosuch time=500]\n"
              "[var name=f.went data=1]\n" +
                  hold("bg", 0, 200) + "[flip]\n[stop]\n");
  ASSERT_EQ(run("3 shot " + shot("before.png") + "\n3 dumpvars " + shot("vars.txt") + "\n20 shot " +
                    shot("after.png") + "\n",
                22),
            0)
      << err();
  EXPECT_EQ(
      log(),
      logLine(4, "trans", {{"type", "2"}, {"rule", "colour"}, {"time", "500"}, {"vague", "8"}},
              "エクスターナルトランジション用のルール画像のフォーマットがグレースケールでは"
              "ありません。") +
          logLine(5, "trans", {{"type", "2"}, {"rule", "nosuch"}, {"time", "500"}},
                  "エクスターナルトランジション用のルール画像が読み込めません。"));
  // No transition ran and the script went on at once, the old page still shown.
  EXPECT_NE(slurp(shot("vars.txt")).find("f.went=1"), std::string::npos);
  const Shot before(shot("before.png"));
  ASSERT_TRUE(before.ok());
  EXPECT_TRUE(same(before.at(160, 120), 0x204080));
  // The back page was kept for the later flip.
  const Shot after(shot("after.png"));
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(same(after.at(160, 120), 0xFFC010));
}

// ---------------------------------------------------------------------------------------
// Animation layers

TEST_F(SceneE2eTest, AnimationFramesFollowTheClockLoopsAndEndMarker) {
  // A strip of three 10 x 10 cells, red, green, blue; each frame clips one cell.
  const uint32_t cells[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  writePng(gamePath("strip.png"), 30, 10, kSurfaceRgb32, [&](int x, int) { return cells[x / 10]; });
  auto frames = [](const std::string& id, bool end, const std::string& frame1) {
    std::string s;
    for (int i = 0; i < 3; ++i) {
      s += "[anime mode=add id=" + id + " file=strip clip=" + std::to_string(10 * i) +
           ",0,10,10 time=" + std::to_string(100 * i) + (i == 1 ? frame1 : "") + "]\n";
    }
    return s + (end ? "[anime mode=end id=" + id + " time=300]\n" : "");
  };
  game_.write("main.iet",
              // once (loop 1): frame 1 is offset inside the animation by its own position.
              "[anime mode=init id=once loop=1]\n" + frames("once", true, " left=5 top=3") +
                  "[lyprop id=once left=100 top=50]\n"
                  // default loop: forever.
                  "[anime mode=init id=ever]\n" +
                  frames("ever", true, "") +
                  "[lyprop id=ever left=140 top=50]\n"
                  // no end marker, and every frame edited.
                  "[anime mode=init id=open]\n" +
                  frames("open", false, "") +
                  "[lyprop id=open left=180 top=50]\n"
                  "[lyedit id=open mode=negative]\n"
                  "[lyc id=plain width=4 height=4 color=ffffff]\n"
                  "[anime mode=add id=plain file=strip]\n"
                  "[anime mode=spin id=once]\n"
                  "[anime mode=add id=once file=nosuch time=400]\n"
                  "[flip]\n[stop]\n");
  // The animations start on frame 0 (1000 ms); frame k is floor(50k/3) ms later.
  const std::vector<int> shots = {3, 6, 9, 15, 18, 21, 33, 36, 39, 57};
  std::string input;
  for (const int k : shots) {
    input += std::to_string(k) + " shot " + shot(std::to_string(k) + ".png") + "\n";
  }
  ASSERT_EQ(run(input, 60), 0) << err();
  EXPECT_EQ(
      log(),
      logLine(20, "anime", {{"mode", "add"}, {"id", "plain"}, {"file", "strip"}},
              "指定されたアニメーションが見つかりません。") +
          logLine(21, "anime", {{"mode", "spin"}, {"id", "once"}}, "modeパラメータが不正です。") +
          logLine(22, "anime",
                  {{"mode", "add"}, {"id", "once"}, {"file", "nosuch"}, {"time", "400"}},
                  "指定されたファイルは見つからないか、非対応形式です。"));
  for (const int k : shots) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const Shot s(shot(std::to_string(k) + ".png"));
    ASSERT_TRUE(s.ok());
    const int t = (k * 50) / 3;
    const int once = t < 600 ? (t % 300) / 100 : 2;
    const int ever = (t % 300) / 100;
    const int open = std::min(2, t / 100);
    // "once" shows its frame 1 moved by (5, 3) inside the layer.
    const int ox = once == 1 ? 5 : 0, oy = once == 1 ? 3 : 0;
    EXPECT_TRUE(same(s.at(100 + ox, 50 + oy), rgbOf(cells[once])));
    EXPECT_TRUE(same(s.at(109 + ox, 59 + oy), rgbOf(cells[once])));
    EXPECT_TRUE(same(s.at(140, 50), rgbOf(cells[ever])));
    EXPECT_TRUE(same(s.at(149, 59), rgbOf(cells[ever])));
    // Every frame of the edited animation is negated; the others share its strip.
    EXPECT_TRUE(same(s.at(184, 54), rgbOf(~cells[open])));
  }
}

// ---------------------------------------------------------------------------------------
// Screenshots

TEST_F(SceneE2eTest, SavessScalesTheCaptureIntoTheSaveFolder) {
  // Saves go to <data home>/saves (application data folder). A 4 x 2 screen keeps every
  // thumbnail small enough to work out by hand.
  screenSize(4, 2, "SAVEPATH=saves\nSAVEPATH_CSIDL=26\n");
  // Red varies, rising and falling along both axes; green 80 and blue 40 stay.
  const int red[2][4] = {{10, 20, 200, 100}, {50, 0, 0, 250}};
  writePng(gamePath("pic.png"), 4, 2, kSurfaceRgb32,
           [&](int x, int y) -> uint32_t { return 0xFF008040u | uint32_t(red[y][x]) << 16; });
  game_.write("main.iet",
              "[savess file=early]\n"
              "[lyc id=pic file=pic]\n[flip]\n" +
                  hold("pic", 0, 100) +
                  "[takess]\n"
                  "[savess file=full]\n"
                  "[savess width=3 height=2 file=three.png]\n"
                  "[savess width=2 height=1 file=wide.png]\n"
                  "[savess width=1 height=2 file=tall.dat]\n"
                  "[savess width=0 file=zero]\n"
                  "[savess height=-5 file=negative]\n"
                  "[savess file=../outside]\n"
                  "[stop]\n");
  ASSERT_EQ(run("12 shot " + shot("screen.png") + "\n", 14), 0) << err();
  const std::string bad = "不正なパラメータです。";
  EXPECT_EQ(log(), logLine(1, "savess", {{"file", "early"}},
                           "takessタグを実行せずにsavessタグが実行されました。") +
                       logLine(10, "savess", {{"width", "0"}, {"file", "zero"}}, bad) +
                       logLine(11, "savess", {{"height", "-5"}, {"file", "negative"}}, bad) +
                       logLine(12, "savess", {{"file", "../outside"}}, bad));
  const fs::path saves = out_.path() / "saves";
  for (const char* name : {"early.png", "zero.png", "negative.png", "three.png.png"}) {
    EXPECT_FALSE(fs::exists(saves / name)) << name;
  }
  EXPECT_FALSE(fs::exists(out_.path() / "outside.png"));
  const Shot screen(shot("screen.png"));
  ASSERT_TRUE(screen.ok());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(screen.at(x, y).r, red[y][x]) << x << "," << y;
  }

  // The scaler samples at x * step, step = size x 65535 / target size in 16.16 fixed point,
  // and mixes neighbours by the fraction's top byte f: a + floor((b - a) f / 256), per
  // channel, first along rows, then between rows. A target below half the source in either
  // direction first halves the source the same way. At f = 255 the mix is b - 1 where b > a,
  // else b.
  struct Saved {
    const char* file;
    int width, height;
    std::vector<std::vector<int>> red;
  };
  const Saved saved[] = {
      // Absent sizes are the screen's. Step 65535 on both axes: x 0 is source 0, x 1-3 mix
      // source x - 1 and x at f = 255; row 1 mixes the rows at f = 255.
      //   row 0: 10, (10 -> 20) 19, (20 -> 200) 199, (200 -> 100) 100
      //   source row 1 the same way: 50, (50 -> 0) 0, (0 -> 0) 0, (0 -> 250) 249
      //   row 1: (10 -> 50) 49, (19 -> 0) 0, (199 -> 0) 0, (100 -> 249) 248
      {"full.png", 4, 2, {{10, 19, 199, 100}, {49, 0, 0, 248}}},
      // Step x 4 x 65535 / 3 = 87380: x 1 at 87380 is source 1, f = 85; x 2 at 174760 is
      // source 2, f = 170.
      //   row 0: 10, 20 + floor(180 x 85 / 256) = 79, 200 + floor(-100 x 170 / 256) = 133
      //   source row 1: 50, 0 + 0 = 0, 0 + floor(250 x 170 / 256) = 166
      //   row 1 at f = 255: (10 -> 50) 49, (79 -> 0) 0, (133 -> 166) 165
      {"three.png", 3, 2, {{10, 79, 133}, {49, 0, 165}}},
      // Step x 131070: x 1 is source 1, f = 255, (20 -> 200) 199; one row: row 0.
      {"wide.png", 2, 1, {{10, 199}}},
      // 1 < 4 / 2: first halved to 2 x 1 (10, 199 as above); then step y 32767 puts both
      // rows on that single row: 10, 10 (without the halving row 1 would be 49).
      {"tall.dat", 1, 2, {{10}, {10}}},
  };
  for (const Saved& expected : saved) {
    SCOPED_TRACE(expected.file);
    const Shot t(saves / expected.file);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.width(), expected.width);
    ASSERT_EQ(t.height(), expected.height);
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        EXPECT_TRUE(
            same(t.at(x, y), 0x008040u | uint32_t(expected.red[size_t(y)][size_t(x)]) << 16))
            << x << "," << y;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Layered documents

// A minimal 8-bit RGB document holding only the merged image, raw or PackBits rows.
std::string psd(int width, int height, const std::vector<std::vector<uint8_t>>& planes, bool rle) {
  std::string out = "8BPS";
  auto u16 = [&](int v) { out += char(v >> 8), out += char(v & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(int(v >> 16)), u16(int(v & 0xFFFF)); };
  u16(1);
  out += std::string(6, '\0');
  u16(int(planes.size()));
  u32(uint32_t(height));
  u32(uint32_t(width));
  u16(8);
  u16(3);
  u32(0);  // colour mode data
  u32(0);  // image resources
  u32(0);  // layer and mask information
  u16(rle ? 1 : 0);
  if (!rle) {
    for (const auto& plane : planes) out.append(plane.begin(), plane.end());
    return out;
  }
  // Uniform rows as one repeat run, others as one literal run.
  std::vector<std::string> rows;
  for (const auto& plane : planes) {
    for (int y = 0; y < height; ++y) {
      const auto first = plane.begin() + y * width;
      std::string row;
      if (width > 1 && std::all_of(first, first + width, [&](uint8_t b) { return b == *first; })) {
        row = {char(257 - width), char(*first)};
      } else {
        row = char(width - 1) + std::string(first, first + width);
      }
      rows.push_back(row);
    }
  }
  for (const auto& row : rows) u16(int(row.size()));
  for (const auto& row : rows) out += row;
  return out;
}

TEST_F(SceneE2eTest, LayeredDocumentsShowTheirMergedImage) {
  // Opaque, raw: red, green and blue planes of a 3 x 2 image whose pixels all differ.
  game_.write("opaque.psd",
              psd(3, 2, {{10, 20, 30, 40, 50, 60}, {1, 2, 3, 4, 5, 6}, {200, 150, 100, 90, 80, 70}},
                  false));
  // With alpha, PackBits: colour (128, 64, 255) at alpha 128, 255 and 0, then a uniform row
  // of opaque (9, 9, 9). Partly transparent colours are unmatted against white.
  game_.write("alpha.psd", psd(3, 2,
                               {{128, 128, 128, 9, 9, 9},
                                {64, 64, 64, 9, 9, 9},
                                {255, 255, 255, 9, 9, 9},
                                {128, 255, 0, 255, 255, 255}},
                               true));
  game_.write("main.iet",
              // Siblings are drawn in name order: the background first.
              "[lyc id=back width=320 height=240 color=ffffff]\n"
              "[lyc id=doc1 file=opaque.psd]\n"
              "[lyc id=doc2 file=alpha]\n[lyprop id=doc2 left=10 top=10]\n"
              "[flip]\n[stop]\n");
  ASSERT_EQ(run("2 shot " + shot("psd.png") + "\n", 4), 0) << err();
  EXPECT_EQ(log(), "");
  const Shot s(shot("psd.png"));
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(same(s.at(0, 0), 0x0A01C8));
  EXPECT_TRUE(same(s.at(2, 0), 0x1E0364));
  EXPECT_TRUE(same(s.at(1, 1), 0x320550));
  // Unmatted (1, 0, 255) at alpha 128 over white: 255 + (128 (c - 255) >> 8).
  EXPECT_TRUE(same(s.at(10, 10), 0x807FFF));
  EXPECT_TRUE(same(s.at(11, 10), 0x8040FF));
  EXPECT_TRUE(same(s.at(12, 10), 0xFFFFFF));
  EXPECT_TRUE(same(s.at(11, 11), 0x090909));
}

}  // namespace
}  // namespace velmora
