// Pages the backlog keeps at rp: which tags and fonts, the 101-page limit, the var
// operations and tags that read and set it, and what saved games keep of it.
#include <string>
#include <vector>

#include "config/dynamic_variables.h"
#include "engine/backlog_tags/engine_backlog.h"
#include "engine/save_tags/save_data.h"
#include "engine/text_tags_fixture.h"
#include "support/temp_folder.h"
#include "text/backlog/backlog.h"

namespace velmora::test {
namespace {

class BacklogPagesTest : public TextTagsTest {
 protected:
  CBackLog& pages() { return engine_->backlog().pages(); }
  std::vector<std::string> tagNames(std::size_t page) {
    std::vector<std::string> names;
    for (const CScriptBlock& tag : pages().getPageTags()[page]) names.push_back(tag.name);
    return names;
  }
  std::vector<int> fontSizes(std::size_t page) {
    std::vector<int> sizes;
    for (const CFontProperty& font : pages().getPageFonts()[page]) sizes.push_back(font.size);
    return sizes;
  }
};

TEST_F(BacklogPagesTest, APageKeepsItsTagsAndTheFontsItStartedWith) {
  // The first rp starts the record after the fixture's fontinit.
  startText(
      "[rp]あ[rp]\n"
      // No text: not kept, and the next page does not see these tags.
      "[font size=10][rt][rp]\n"
      "[font size=12][font size=14]い[rp]\n"
      // Closes two fonts opened on earlier pages: the top three start fonts are kept.
      "[/font][/font]う[font size=16]え[/font][rp]\n"
      "[backlog includefont=0][font size=18]お[/font][rp]\n"
      "[backlog includefont=1][var name=s.backlog.annotation data=note]か[rp]\n");
  runFrames(1);
  ASSERT_EQ(pages().pageCount(), 5u);
  EXPECT_EQ(tagNames(0), (std::vector<std::string>{"print"}));
  EXPECT_EQ(fontSizes(0), (std::vector<int>{20}));
  EXPECT_EQ(tagNames(1), (std::vector<std::string>{"font", "font", "print"}));
  EXPECT_EQ(fontSizes(1), (std::vector<int>{10}));
  EXPECT_EQ(tagNames(2),
            (std::vector<std::string>{"/font", "/font", "print", "font", "print", "/font"}));
  EXPECT_EQ(fontSizes(2), (std::vector<int>{10, 12, 14}));
  // Without fonts: no font tags and no start fonts.
  EXPECT_EQ(tagNames(3), (std::vector<std::string>{"print"}));
  EXPECT_TRUE(fontSizes(3).empty());
  EXPECT_EQ(pages().getPages()[4].annotation, "note");
  EXPECT_EQ(pages().getPageTags()[4][0].params.at("annotation"), "note");
  EXPECT_FALSE(pages().getPageTags()[0][0].params.count("annotation"));
  // The page box is as wide as the text area, as tall as the line written.
  const CBackLog::CPage& box = pages().getPages()[0];
  EXPECT_EQ(box.left, 0.0f);
  EXPECT_EQ(box.top, 0.0f);
  EXPECT_EQ(box.right, 100.0f);
  EXPECT_GT(box.bottom, 0.0f);
}

TEST_F(BacklogPagesTest, WriteSettingAndTheRpFlagDecideWhetherAPageIsKept) {
  struct Case {
    const char* scenario;
    std::size_t pages;
  };
  const Case cases[] = {
      {"あ[rp]", 1},
      {"[writebacklog]あ[rp]", 0},
      {"[writebacklog mode=0]あ[rp]", 0},
      {"[writebacklog][writebacklog mode=1]あ[rp]", 1},
      {"[writebacklog]あ[rp backlog=1]", 1},
      {"あ[rp backlog=0]", 0},
      {"[backloglayer write=0]あ[rp]", 0},
      {"[backloglayer write=]あ[rp]", 0},
      {"[writebacklog][backloglayer write=1]あ[rp]", 1},
  };
  for (const Case& c : cases) {
    startText(c.scenario);
    runFrames(1);
    EXPECT_EQ(pages().pageCount(), c.pages) << c.scenario;
    // Kept or not, the next page starts with an empty record.
    EXPECT_TRUE(layers().findPageRecord("")->tags.empty()) << c.scenario;
    TearDown();
  }
}

TEST_F(BacklogPagesTest, TheHundredAndSecondPagePushesOutTheOldest) {
  startText(
      "*top\n[var name=f.n data=$f.n+1][var name=s.backlog.annotation data=$f.n]\n"
      "あ[rp]\n[backloglayer get_page_size=f.size]\n"
      "[if estimate=$f.size>f.most][var name=f.most data=$f.size][/if]\n"
      "[if estimate=$f.n<105][jump label=top][/if]\n"
      "[backloglayer page=0 get_page_annotation=f.oldest]\n"
      "[backloglayer page=100 get_page_annotation=f.newest]\n"
      "[backloglayer page=101 get_page_annotation=f.outside]\n"
      "[var name=f.count system=get_backlog_size]\n");
  runFrames(2);
  EXPECT_EQ(var("f.n"), "105");
  EXPECT_EQ(var("f.most"), "101");
  EXPECT_EQ(var("f.count"), "101");
  EXPECT_EQ(var("f.oldest"), "5");
  EXPECT_EQ(var("f.newest"), "105");
  EXPECT_FALSE(hasVar("f.outside"));
}

TEST_F(BacklogPagesTest, VarOperationsWriteAPagesTagsAsText) {
  startText(
      "[rp][font size=10]あ[ruby text=かん]漢[/ruby][rp]\n"
      "[var name=f.size system=get_backlog_size]\n"
      "[var name=f.tags system=get_backlog_tags page=0]\n"
      "[var name=f.all system=get_backlog_tags page=0 allfont=1]\n"
      "[var name=f.past system=get_backlog_tags page=1]\n"
      "[var name=f.negative system=get_backlog_tags page=-1]\n"
      "[backlog clear=1][var name=f.cleared system=get_backlog_size]\n");
  runFrames(1);
  EXPECT_EQ(var("f.size"), "1");
  EXPECT_EQ(var("f.tags.size"), "5");
  EXPECT_EQ(var("f.tags.0"), "font,size,10");
  EXPECT_EQ(var("f.tags.1"), "print,data,あ");
  EXPECT_EQ(var("f.tags.2"), "ruby,text,かん");
  EXPECT_EQ(var("f.tags.3"), "print,data,漢");
  EXPECT_EQ(var("f.tags.4"), "/ruby");
  EXPECT_EQ(var("f.all.size"), "6");
  EXPECT_EQ(var("f.all.0").rfind("font,left,0,top,0,width,100,height,200,", 0), 0u)
      << var("f.all.0");
  EXPECT_EQ(var("f.all.1"), "font,size,10");
  EXPECT_FALSE(hasVar("f.past.size"));
  EXPECT_FALSE(hasVar("f.negative.size"));
  EXPECT_EQ(var("f.cleared"), "0");
}

TEST_F(BacklogPagesTest, BacklogTagSetsTheModesSettings) {
  startText(
      "[chgmsg id=m][backlog messagelayer=log layer=icon hide=a,b.c]\n"
      "[chgmsg id=n][backlog allow=0]\n");
  runFrames(1);
  const TModeState& modes = engine_->modes();
  EXPECT_FALSE(modes.backlogKeyEnabled);
  EXPECT_EQ(modes.backlogLayer, "log");
  EXPECT_EQ(modes.backlogHideLayers, (std::vector<std::string>{"a", "b.c"}));
  EXPECT_EQ(modes.backlogShowLayers.at("m"), "icon");
  EXPECT_EQ(modes.backlogShowLayers.at("n"), "");
  // The named layer was made, and the current layer stayed current.
  EXPECT_TRUE(layers().find("log"));
  EXPECT_EQ(layers().currentName(), "n");
  // init restores the defaults.
  ASSERT_FALSE(engine_->init(true));
  EXPECT_EQ(engine_->modes().backlogLayer, "backlog");
  EXPECT_FALSE(engine_->modes().backlogKeyEnabled);
}

TEST_F(BacklogPagesTest, SavedGamesKeepTheSettingsIndicatorsPagesAndTheOpenPage) {
  TempFolder saves;
  CDynamicVariables::instance().setString("SaveDataPath", saves.str());
  startText(
      "[chgmsg id=m][backlog messagelayer=log layer=icon hide=a includefont=0]"
      "[backloglayer write=0][scetween mode=init type=backlog_up_in]"
      "[scetween mode=add type=backlog_up_in param=alpha diff=-255 time=100]\n"
      "[writebacklog mode=1]あ[rp]い[rp]\nう[font size=10]\n[stop]\n");
  runFrames(2);
  engine_->modes().autoIndicators["m"] = "auto";
  ASSERT_EQ(pages().pageCount(), 2u);
  engine_->saveData().writeSaveData(true, false, "with.dat");
  engine_->saveData().writeSaveData(false, false, "without.dat");

  ASSERT_FALSE(engine_->saveData().readFile(false, "with.dat")) << log_;
  const TModeState& modes = engine_->modes();
  EXPECT_EQ(modes.backlogLayer, "log");
  EXPECT_EQ(modes.backlogHideLayers, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(modes.backlogKeyEnabled);
  EXPECT_EQ(modes.backlogShowLayers.at("m"), "icon");
  EXPECT_EQ(modes.autoIndicators.at("m"), "auto");
  EXPECT_TRUE(engine_->backlog().settings().write);
  EXPECT_FALSE(engine_->backlog().settings().includeFonts);
  ASSERT_EQ(pages().pageCount(), 2u);
  EXPECT_EQ(pages().getPageTags()[1][0].params.at("data"), "い");
  EXPECT_EQ(layers().backlogTweens("backlog_up_in").size(), 1u);
  // The page being written goes on from where it was: its text and font were replayed and
  // its record holds them, so the next rp keeps the whole page.
  const CMessageLayers::TPageRecord* record = layers().findPageRecord("m");
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->tags.size(), 2u);
  EXPECT_EQ(record->tags[0].params.at("data"), "う");
  EXPECT_EQ(layers().find("m")->getProperty().size, 10);

  ASSERT_FALSE(engine_->saveData().readFile(false, "without.dat")) << log_;
  EXPECT_EQ(pages().pageCount(), 0u);
  EXPECT_EQ(engine_->modes().backlogLayer, "log");
}

}  // namespace
}  // namespace velmora::test
