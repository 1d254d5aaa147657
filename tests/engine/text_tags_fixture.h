#pragma once
// An engine with an off-screen screen whose game has the box fonts of the text tests:
// "box" draws full-width characters as 20 x 20 boxes (10 x 10 in the ruby size 10).

#include <string>

#include "engine/engine_fixture.h"
#include "text/message_layers.h"
#include "text/text_layer_fixture.h"

namespace velmora::test {

class TextTagsTest : public EngineTest {
 protected:
  // The scenario runs on the current message layer set to the box font in an area of
  // width x height; messages of every level are logged.
  CVelmora& startText(const std::string& scenario, int width = 100, int height = 200) {
    const std::string font =
        "[fontdefault face=box rubyface=box size=20 rubysize=10 anchorcenter=0 width=" +
        std::to_string(width) + " height=" + std::to_string(height) + "][fontinit]\n";
    CVelmora& engine = start({{"main.iet", font + scenario},
                              {"box_20.rft", boxFont(kCharsetUtf8, 20)},
                              {"box_10.rft", boxFont(kCharsetUtf8, 10)}},
                             3);
    EXPECT_FALSE(engine.initScreen(nullptr));
    // The message layers are made again, now with the screen's renderer.
    EXPECT_FALSE(engine.init(true));
    return engine;
  }
  CMessageLayers& layers() { return engine_->messageLayers(); }
  CLinkableTextLayer& current() { return layers().current(); }
  // The base text of each line of the current layer, in UTF-8 (the box font's characters
  // come back as their codes).
  std::vector<int> lineCharCounts() {
    std::vector<int> counts;
    for (const auto& line : current().getLines()) {
      int n = 0;
      for (const auto& block : line->getBlocks())
        n += static_cast<int>(block->getBaseChars().size());
      counts.push_back(n);
    }
    return counts;
  }
};

}  // namespace velmora::test
