// Message layers played headless: links on the default message layer, which is drawn above
// the layer tree, take clicks before the tree.
#include <string>

#include <gtest/gtest.h>

#include "e2e/shot.h"
#include "text/text_layer_fixture.h"

namespace velmora {
namespace {

using test::slurp;

class MessageLayerE2eTest : public test::HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    game_.write("box_20.rft", test::boxFont(kCharsetUtf8, 20));
    game_.write("box_10.rft", test::boxFont(kCharsetUtf8, 10));
  }
  // Red box text (20 pixels, ASCII 10 wide) in the area at (10, 20) of the default message
  // layer: each line has a ruby row of 10 above its base characters.
  static std::string boxText(const std::string& scenario) {
    return "[fontdefault face=box rubyface=box size=20 rubysize=10 anchorcenter=0 left=10 top=20 "
           "width=300 height=200 color=ff0000][fontinit]\n" +
           scenario;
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
                                  "*under\n[var name=f.pick data=under]\n[stop]\n"));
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

}  // namespace
}  // namespace velmora
