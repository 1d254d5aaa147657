// Showing the backlog: pages replayed with their fonts, ruby and voice links, the page view
// turned in backlog mode, and the scroll view that backloglayer binds into the tree.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/dynamic_variables.h"
#include "display/layer.h"
#include "display/velmora_layer.h"
#include "engine/backlog_tags/engine_backlog.h"
#include "engine/text_tags/text_tag_support.h"
#include "engine/text_tags_fixture.h"
#include "engine/wait_tags/reader_input.h"
#include "stage/screen.h"
#include "text/backlog/backlog.h"

namespace velmora::test {
namespace {

// Answers the waits' role questions from the set the test fills for one update.
class RoleInput final : public IReaderInput {
 public:
  bool roleTriggered(int role) override { return roles.count(role) != 0; }
  bool roleHeld(int) override { return false; }
  bool isDecide(int) override { return false; }
  bool isPush(int) override { return false; }
  bool isDownEdge(int) override { return false; }
  std::set<int> roles;
};

class BacklogViewTest : public TextTagsTest {
 protected:
  CBackLog& pages() { return engine_->backlog().pages(); }
  void useRoles() {
    auto input = std::make_unique<RoleInput>();
    input_ = input.get();
    engine_->setReaderInput(std::move(input));
  }
  void frame(std::set<int> roles = {}) {
    input_->roles = std::move(roles);
    runFrames(1);
    input_->roles.clear();
  }
  static int charCount(const CTextLayer& layer) {
    int n = 0;
    for (const auto& line : layer.getLines()) {
      for (const auto& block : line->getBlocks())
        n += static_cast<int>(block->getBaseChars().size());
    }
    return n;
  }
  int shownChars() { return charCount(*layers().find("backlog")); }

  RoleInput* input_ = nullptr;
};

TEST_F(BacklogViewTest, ReplayWritesFontsRubyAndAVoiceLinkThatPlaysItAgain) {
  startText(
      "[rp][font size=10]あ[/font][ruby text=かん]漢字[/ruby]"
      "[font size=10 exclude_backlog=1]い[/font][voice file=v]う[/voice][rp]\n[stop]\n");
  int plays = 0;
  engine_->registerTag("voice", [&](const CScriptBlock& tag, bool replaying) {
    ++plays;
    recordTextTag(*engine_, tag, replaying);
  });
  runFrames(1);
  ASSERT_EQ(plays, 1);
  ASSERT_EQ(pages().pageCount(), 1u);
  ASSERT_FALSE(engine_->backlog().open("backlog"));
  const CLinkableTextLayer& shown = *layers().find("backlog");
  ASSERT_EQ(shown.getLines().size(), 1u);
  const auto& blocks = shown.getLines()[0]->getBlocks();
  ASSERT_EQ(blocks.size(), 4u);
  // あ in the page's size 10; the excluded font did not reach the backlog.
  EXPECT_EQ(blocks[0]->getBaseChars()[0]->getWidth(), 10.0f);
  EXPECT_EQ(blocks[1]->getBaseChars().size(), 2u);
  EXPECT_EQ(blocks[1]->getRubyChars().size(), 2u);
  EXPECT_EQ(blocks[2]->getBaseChars()[0]->getWidth(), 20.0f);
  ASSERT_EQ(shown.getLinks().size(), 1u);
  EXPECT_EQ(shown.getLinks()[0]->getAction().name, "voice");
  ASSERT_EQ(shown.getLinks()[0]->getChars().size(), 1u);

  // A click on the spoken text plays the voice without writing it on the current page.
  shown.getLinks()[0]->getChars()[0]->getSprite()->getEventHandler(kEventClick)();
  runFrames(1);
  EXPECT_EQ(plays, 2);
  EXPECT_TRUE(layers().findPageRecord("")->tags.empty());
}

TEST_F(BacklogViewTest, TheDefaultLayersFirstPageReplaysInTheFontItWasWrittenIn) {
  // A page of "" before any rp or chgmsg, in the font "" was made with or in the one
  // fontinit gave it; the page view's layer has a font of its own.
  const std::string page = "あ\n[chgmsg id=backlog][font size=10][/chgmsg]\n[rp]\n[stop]\n";
  for (const bool fontinit : {false, true}) {
    if (fontinit) {
      startText(page);
    } else {
      start({{"main.iet", page}}, 3);
      ASSERT_FALSE(engine_->initScreen(nullptr));
      ASSERT_FALSE(engine_->init(true));
    }
    runFrames(1);
    const CTextProperty written = layers().find("")->getProperty();
    ASSERT_EQ(pages().pageCount(), 1u) << fontinit;
    ASSERT_FALSE(engine_->backlog().open("backlog"));
    const CTextProperty& replayed = layers().find("backlog")->getProperty();
    EXPECT_EQ(int{replayed.size}, int{written.size}) << fontinit;
    EXPECT_EQ(replayed.face, written.face) << fontinit;
    TearDown();
  }
}

TEST_F(BacklogViewTest, RolesTurnThePagesAndTurningPastTheNewestCloses) {
  startText("[backlog]あ[rp]いい[rp]ううう[rp]\n[@]\n[var name=f.done data=1]\n[stop]\n");
  useRoles();
  frame();
  ASSERT_EQ(engine_->state(), CVelmora::kClickWait);
  // Open on the newest page, then older (role 7) and newer (role 8); the oldest stays.
  struct Step {
    int role;
    int32_t page;
    int chars;
  };
  const Step steps[] = {{5, 2, 3}, {7, 1, 2}, {7, 0, 1}, {7, 0, 1},
                        {8, 1, 2}, {8, 2, 3}, {8, -1, 0}};
  for (const Step& step : steps) {
    frame({step.role});
    EXPECT_EQ(pages().getFirstShown(), step.page) << step.role;
    EXPECT_EQ(shownChars(), step.chars) << step.role;
  }
  EXPECT_EQ(engine_->state(), CVelmora::kClickWait);
  // Role 6 closes it too; older wins when both turning roles come together.
  frame({5});
  EXPECT_EQ(engine_->state(), CVelmora::kBacklog);
  frame({7, 8});
  EXPECT_EQ(pages().getFirstShown(), 1);
  frame({6});
  EXPECT_EQ(engine_->state(), CVelmora::kClickWait);
  EXPECT_EQ(shownChars(), 0);
  EXPECT_FALSE(hasVar("f.done"));
  frame({0});
  EXPECT_EQ(var("f.done"), "1");
}

TEST_F(BacklogViewTest, TheBacklogDoesNotOpenWithoutItsKeyPagesOrLayer) {
  struct Case {
    const char* scenario;
    const char* layer;  // the backlog layer name, when the case changes it
  };
  const Case cases[] = {
      {"[backlog allow=0]あ[rp]\n[@]\n", nullptr},
      {"[backlog]\n[@]\n", nullptr},
      {"[backlog]あ[rp]\n[@]\n", "missing"},
  };
  for (const Case& c : cases) {
    startText(c.scenario);
    useRoles();
    frame();
    if (c.layer != nullptr) engine_->modes().backlogLayer = c.layer;
    frame({5});
    EXPECT_EQ(engine_->state(), CVelmora::kClickWait) << c.scenario;
    EXPECT_EQ(pages().getFirstShown(), -1) << c.scenario;
    TearDown();
  }
}

TEST_F(BacklogViewTest, ScrollViewStacksThePagesAndScrollsWithinItsContent) {
  CDynamicVariables::instance().setInt("ini.Width", 640);
  CDynamicVariables::instance().setInt("ini.Height", 480);
  std::string scenario = "[backloglayer id=list bind=1 get_page_size=f.empty]\n";
  for (int i = 0; i < 20; ++i) scenario += "あ[rp]\n";
  scenario +=
      "[backloglayer id=list set_margin_top=5 set_margin_middle=2 set_margin_bottom=3 "
      "bind=1][flip]\n[stop]\n";
  startText(scenario);
  runFrames(1);
  ASSERT_EQ(engine_->screen().getScreenHeight(), 480);
  EXPECT_EQ(var("f.empty"), "0");
  const std::shared_ptr<CVelmoraLayer> node = engine_->screen().getRootLayer()->find("list");
  ASSERT_TRUE(node);
  runFrames(1);
  // Pages are one 30-pixel line (31 rows inclusive) 2 apart after a top margin of 5:
  // page i spans 5 + 33i to 35 + 33i; the list is 668 tall, 188 more than the screen.
  CBackLog& list = pages();
  EXPECT_EQ(list.getScrollMinimum(), -188.0f);
  EXPECT_EQ(list.getY(), -188.0f);
  EXPECT_EQ(list.getFirstShown(), 5);
  EXPECT_EQ(list.getLastShown(), 19);
  EXPECT_TRUE(list.getPages()[5].layer);
  EXPECT_FALSE(list.getPages()[4].layer);
  EXPECT_EQ(charCount(*list.getPages()[19].layer), 1);

  list.setY(100.0f);
  EXPECT_EQ(list.getY(), 0.0f);
  runFrames(1);
  EXPECT_EQ(list.getFirstShown(), 0);
  EXPECT_EQ(list.getLastShown(), 14);
  EXPECT_FALSE(list.getPages()[19].layer);
  list.setY(-1000.0f);
  EXPECT_EQ(list.getY(), -188.0f);

  engine_->execute(CScriptBlock("backloglayer",
                                {{"get_scroll_max", "f.max"},
                                 {"get_displayed_page_min", "f.min"},
                                 {"get_displayed_page_max", "f.last"},
                                 {"page", "1"},
                                 {"get_page_offset", "f.offset"},
                                 {"clear", ""}},
                                0),
                   false);
  EXPECT_EQ(var("f.max"), "-188");
  EXPECT_EQ(var("f.min"), "0");
  EXPECT_EQ(var("f.last"), "14");
  EXPECT_EQ(var("f.offset"), "38");
  // Clearing is refused while pages are shown; unbinding closes the view, then it clears.
  EXPECT_EQ(list.pageCount(), 20u);
  engine_->execute(CScriptBlock("backloglayer", {{"id", "list"}, {"bind", "0"}, {"clear", ""}}, 0),
                   false);
  engine_->execute(CScriptBlock("flip", {}, 0), false);
  EXPECT_FALSE(engine_->screen().getRootLayer()->find("list"));
  EXPECT_EQ(list.getFirstShown(), -1);
  EXPECT_EQ(list.pageCount(), 0u);
}

TEST_F(BacklogViewTest, ContentShorterThanTheScreenDoesNotScroll) {
  CDynamicVariables::instance().setInt("ini.Width", 640);
  CDynamicVariables::instance().setInt("ini.Height", 480);
  startText("あ[rp]い[rp]\n[backloglayer id=list bind=1][flip]\n[stop]\n");
  runFrames(1);
  runFrames(1);
  CBackLog& list = pages();
  EXPECT_EQ(list.getScrollMinimum(), 0.0f);
  EXPECT_EQ(list.getFirstShown(), 0);
  EXPECT_EQ(list.getLastShown(), 1);
  list.setY(-20.0f);
  EXPECT_EQ(list.getY(), 0.0f);
}

}  // namespace
}  // namespace velmora::test
