// Scenario text drawn by the headless program: box fonts whose glyphs fill their cells put
// every character at a position worked out by hand; the installed Japanese face is
// compared with screenshots taken once and checked by eye.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/box_text_game.h"

namespace velmora {
namespace {

using test::near;
using test::Shot;
using test::slurp;

class TextE2eTest : public test::BoxTextGame {
 protected:
  // Each point's colour in the shot.
  static void expectColours(const Shot& shot,
                            const std::vector<std::pair<std::pair<int, int>, uint32_t>>& points) {
    for (const auto& [at, rgb] : points)
      EXPECT_TRUE(
          near(shot.at(at.first, at.second), (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF))
          << at.first << "," << at.second;
  }
};

TEST_F(TextE2eTest, BoxGlyphsStandWhereTheLayoutPutsThem) {
  // Five characters fill the line; 、 hangs past its right edge. The second line holds a
  // ruby block as wide as its base and an ASCII letter.
  game_.write("main.iet", boxText("あいうえお、[ruby text=かきくけ]漢字[/ruby]a\n[stop]\n", 100));
  ASSERT_EQ(run("3 shot " + shot("text.png") + "\n", 5), 0) << err();
  EXPECT_EQ(log(), "");
  const Shot text(shot("text.png"));
  ASSERT_TRUE(text.ok());
  constexpr uint32_t kRed = 0xFF0000, kBlack = 0;
  expectColours(text, {
                          // Line 1: the ruby row is empty, base characters at y 30..49.
                          {{10, 29}, kBlack},
                          {{10, 30}, kRed},
                          {{109, 49}, kRed},
                          {{9, 30}, kBlack},
                          {{10, 50}, kRed},  // line 2's ruby
                                             // The hanging full stop, beyond the area.
                          {{110, 30}, kRed},
                          {{129, 49}, kRed},
                          {{130, 30}, kBlack},
                          // Line 2 at y 50: ruby row 50..59 over the 40-pixel base.
                          {{49, 59}, kRed},
                          {{50, 59}, kBlack},
                          {{10, 60}, kRed},
                          {{49, 79}, kRed},
                          // The letter: 10 wide after the block.
                          {{50, 60}, kRed},
                          {{59, 79}, kRed},
                          {{60, 70}, kBlack},
                          {{10, 80}, kBlack},
                      });
}

// Scenes in the installed Japanese face, compared with screenshots of the same scenes taken
// once (VELMORA_WRITE_TEXT_SHOTS=1 writes them again) and checked by eye. Anti-aliased edges
// may differ by a few steps between FreeType versions.
class RealFontE2eTest : public test::HeadlessGame {
 protected:
  static std::filesystem::path expectedShot(const std::string& name) {
    return std::filesystem::path(VELMORA_SOURCE_DIR) / "tests/text/fixtures" / name;
  }
  // Runs the scene and compares its shot with the stored one.
  void compareScene(const std::string& scene, const std::string& name) {
    if (test::japaneseFontFile().empty()) GTEST_SKIP() << "the IPAexGothic face is not installed";
    game_.write("main.iet",
                "[fontdefault face=IPAexGothic size=24 rubysize=12 left=10 top=10 width=300 "
                "height=220 anchorcenter=0][fontinit]\n" +
                    scene + "\n[stop]\n");
    ASSERT_EQ(run("3 shot " + shot(name) + "\n", 5), 0) << err();
    EXPECT_EQ(log(), "");
    if (std::getenv("VELMORA_WRITE_TEXT_SHOTS") != nullptr)
      std::filesystem::copy_file(shot(name), expectedShot(name),
                                 std::filesystem::copy_options::overwrite_existing);
    const Shot got(shot(name));
    const Shot expected(expectedShot(name));
    ASSERT_TRUE(got.ok());
    ASSERT_TRUE(expected.ok()) << expectedShot(name);
    ASSERT_EQ(got.width(), expected.width());
    ASSERT_EQ(got.height(), expected.height());
    int lit = 0;
    for (int y = 0; y < got.height(); ++y) {
      for (int x = 0; x < got.width(); ++x) {
        const test::Rgb e = expected.at(x, y);
        lit += e.r + e.g + e.b > 0 ? 1 : 0;
        ASSERT_TRUE(test::nearBy(got.at(x, y), e.r, e.g, e.b, 24)) << x << "," << y;
      }
    }
    EXPECT_GT(lit, 500);  // the stored shot shows text at all
  }
};

TEST_F(RealFontE2eTest, KinsokuAndRuby) {
  compareScene(
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。[rt]"
      "[ruby text=きおく]記憶[/ruby]している「[ruby text=にんげん]人間[/ruby]」",
      "ipaex_kinsoku_ruby.png");
}

TEST_F(RealFontE2eTest, ColoursAndStyles) {
  compareScene(
      "[font color=ffcc00 style=bold]太字[/font][font style=shadow shadowcolor=ff0000]影[/font]"
      "[font style=outline outlinecolor=0000ff]縁取り[/font][rt]"
      "[font size=32 color=00ff80]大きな文字[/font][rt]普通の文字に戻る。",
      "ipaex_styles.png");
}

}  // namespace
}  // namespace velmora
