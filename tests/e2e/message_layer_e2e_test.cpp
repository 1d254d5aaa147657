// Message layers played headless: links on the default message layer, which is drawn above
// the layer tree, take clicks before the tree, and the click-wait glyph that follows the
// text shows only after it.
#include <string>

#include <gtest/gtest.h>

#include "e2e/box_text_game.h"

namespace velmora {
namespace {

using test::Shot;
using test::slurp;

class MessageLayerE2eTest : public test::BoxTextGame {
 protected:
  // Pixels of the glyph's green in [x0, x1) x [y0, y1).
  static int greenPixels(const Shot& shot, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += test::near(shot.at(x, y), 0, 255, 0) ? 1 : 0;
    }
    return n;
  }
  // The value of one variable in a -dumpvars file ("" when absent).
  std::string dumped(const std::string& file, const std::string& name) const {
    const std::string text = slurp(out_.path() / file);
    const std::string key = name + "=";
    const auto at = text.find(key);
    if (at == std::string::npos || (at != 0 && text[at - 1] != '\n')) return {};
    return text.substr(at + key.size(), text.find('\n', at) - at - key.size());
  }
};

TEST_F(MessageLayerE2eTest, LinksAboveTheTreeTakeTheClickBeforeTheLayersUnderThem) {
  // Two links on the default message layer, over a full-screen layer of the tree that
  // has a click handler of its own.
  game_.write("main.iet", boxText("[lyc id=under width=320 height=240 color=ff202020]\n"
                                  "[lyevent id=under type=click mode=init label=*under]\n"
                                  "[flip]\n"
                                  "[link label=*yes]AB[/link][rt]\n"
                                  "[link label=*no]CD[/link]\n"
                                  "[stop]\n"
                                  "*yes\n[var name=f.pick data=yes]\n[stop]\n"
                                  "*no\n[var name=f.pick data=no]\n[stop]\n"
                                  "*under\n[var name=f.pick data=under]\n[stop]\n",
                                  300));
  struct Case {
    int x, y;
    const char* pick;
  };
  const Case cases[] = {
      {15, 40, "yes"},      // AB: line 1, base row 30..49
      {25, 70, "no"},       // CD: line 2, base row 60..79
      {200, 150, "under"},  // no text there: the tree's layer
  };
  for (const Case& c : cases) {
    const std::string input = "5 click " + std::to_string(c.x) + " " + std::to_string(c.y) +
                              "\n10 dumpvars " + shot("vars.txt") + "\n";
    ASSERT_EQ(run(input, 12), 0) << err();
    EXPECT_EQ(dumped("vars.txt", "f.pick"), c.pick) << c.x << "," << c.y;
  }
}

TEST_F(MessageLayerE2eTest, HomingGlyphShowsAfterTheTextOnly) {
  // An 8 x 8 green glyph at offset (0, 0) from the end of the text, made in the tree and
  // shown at once.
  game_.write("main.iet", boxText("[lyc id=glyph width=8 height=8 color=ff00ff00]\n"
                                  "[lyprop id=glyph visible=0]\n"
                                  "[flip]\n"
                                  "[glyph layer=glyph left=0 top=0 homing=1]\n"
                                  "あい[@]\n"
                                  "[stop]\n",
                                  300));
  ASSERT_EQ(run("6 shot " + shot("wait.png") + "\n", 8), 0) << err();
  EXPECT_EQ(log(), "");
  const Shot wait(shot("wait.png"));
  ASSERT_TRUE(wait.ok());
  // The glyph stands right after い (x 50) within the first line (y 20..49), and nowhere
  // near the origin, its offset.
  EXPECT_EQ(greenPixels(wait, 50, 20, 58, 50), 64);
  EXPECT_EQ(greenPixels(wait, 0, 0, 10, 10), 0);
}

}  // namespace
}  // namespace velmora
