#pragma once
// A headless game with the box fonts of the text tests, whose glyphs fill their cells, so
// every character lands at a position worked out by hand.
#include <string>

#include "e2e/shot.h"
#include "text/text_layer_fixture.h"

namespace velmora::test {

class BoxTextGame : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    game_.write("box_20.rft", boxFont(kCharsetUtf8, 20));
    game_.write("box_10.rft", boxFont(kCharsetUtf8, 10));
  }
  // Red box text (20 pixels, ASCII 10 wide, a ruby row of 10 above each line) in the area
  // at (10, 20), `width` x 200, of the default message layer.
  static std::string boxText(const std::string& scenario, int width) {
    return "[fontdefault face=box rubyface=box size=20 rubysize=10 anchorcenter=0 left=10 top=20 "
           "width=" +
           std::to_string(width) + " height=200 color=ff0000][fontinit]\n" + scenario;
  }
};

}  // namespace velmora::test
