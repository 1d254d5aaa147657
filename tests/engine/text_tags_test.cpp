// The message tags on an engine: message layers and their font stacks, text with page
// breaks and ruby, links, the click-wait glyph, text animations and the var operations.
#include <string>
#include <vector>

#include "display/velmora_layer.h"
#include "engine/text_tags_fixture.h"
#include "stage/screen.h"

namespace velmora::test {
namespace {

TEST_F(TextTagsTest, ChgmsgSelectsLayersAndReturnsAlongTheNameStack) {
  // Each chgmsg pushes the current name: "" then the first numbered layer, then the second. b with
  // stack=0 pushes nothing, so the first /chgmsg pops the second. The next two reach "", and the
  // fourth finds the stack empty.
  startText(
      "[chgmsg][var name=f.first data=$s.current_message_layer]\n"
      "[chgmsg][var name=f.second data=$s.current_message_layer]\n"
      "[chgmsg id=a layered=1][chgmsg id=b stack=0]\n"
      "[/chgmsg][var name=f.back data=$s.current_message_layer]\n"
      "[/chgmsg][/chgmsg][/chgmsg]\n");
  runFrames(2);
  EXPECT_NE(var("f.first"), var("f.second"));
  EXPECT_NE(var("f.first"), "");
  // b was not pushed, so /chgmsg returns from b to what was current before a.
  EXPECT_EQ(var("f.back"), var("f.second"));
  EXPECT_EQ(layers().currentName(), "");
  EXPECT_EQ(var("s.current_message_layer"), "");
  // The two numbered layers come from the two chgmsg tags that have no id.
  EXPECT_EQ(layers().getLayers().size(), 6u);  // backlog, "", two numbers, a, b
  EXPECT_TRUE(layers().isLayered("a"));
  EXPECT_TRUE(engine_->screen().getRootLayer()->find("a"));
  EXPECT_FALSE(layers().isLayered("b"));
  EXPECT_NE(log_.find("メッセージレイヤーが b に変更されました。"), std::string::npos) << log_;
  // The unmatched /chgmsg logs the current name, which is "", so two spaces stand around it.
  EXPECT_NE(log_.find("[/chgmsg] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは  "
                      "です。"),
            std::string::npos)
      << log_;
}

TEST_F(TextTagsTest, FontStackPushesReplacesAndPops) {
  // size=32 is pushed and the first /font pops it, while the second /font finds only the base
  // entry and is refused. With stack=0 the font tags replace the top entry instead of pushing, so
  // one entry is left with size 20 and kerning 4.
  startText(
      "[chgmsg id=m][font size=32][var name=f.pushed data=$s.current_message_layer]\n"
      "[/font][/font]\n"
      "[font kerning=3 stack=0][font kerning=4 stack=0]\n");
  runFrames(2);
  const CMessageLayers::FontStack& stack = layers().fontStack("m");
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack[0].size, 20);
  EXPECT_EQ(stack[0].kerning, 4.0f);
  EXPECT_EQ(current().getProperty().size, 20);
  EXPECT_EQ(current().getProperty().kerning, 4.0f);
  EXPECT_NE(log_.find("[/font] 対になるfontタグが見つかりません。"), std::string::npos) << log_;
}

TEST_F(TextTagsTest, FontdefaultAndFontinitStartNewLayers) {
  // Layer n is made after fontdefault and so starts at size 12. fontinit then drops the pushed
  // size 14 and leaves one entry that holds the new defaults.
  startText("[fontdefault size=12 color=0x00ff00][chgmsg id=n][font size=14][fontinit]\n");
  runFrames(2);
  EXPECT_EQ(current().getProperty().size, 12);
  EXPECT_EQ(current().getProperty().color, 0x00FF00u);
  EXPECT_EQ(layers().fontStack("n").size(), 1u);
}

TEST_F(TextTagsTest, TextThatOverflowsResumesOnTheNextPageAfterAClick) {
  // Two lines of two characters fit on a page.
  int waits = 0;
  // In a 40 x 60 area of 20 x 20 boxes, あい and うえ fill the first page, and おか overflows.
  startText("あいうえおか\n[var name=f.done data=1]\n", 40, 60);
  // The counter stands in for the click wait that the overflow inserts, so the script does not
  // stop and f.done is reached in the same frame.
  engine_->registerTag("@", [&](const CScriptBlock&, bool) { ++waits; });
  runFrames(1);
  EXPECT_EQ(var("s.overflowed"), "1");
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(var("f.done"), "1");
  // One line of two characters is left: the new page that holds おか, which is also the only print
  // tag in its page record.
  EXPECT_EQ(lineCharCounts(), (std::vector<int>{2}));
  EXPECT_NE(log_.find("メッセージレイヤーがあふれました。(おか)"), std::string::npos) << log_;
  const CMessageLayers::TPageRecord* record = layers().findPageRecord("");
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->tags.size(), 1u);
  EXPECT_EQ(record->tags[0].params.at("data"), "おか");
}

TEST_F(TextTagsTest, ABlockWiderThanTheAreaIsDroppedWithAWarning) {
  // Five ruby characters at size 10 need 50 points, more than the width of 40, so that block is
  // dropped. The ruby is closed, and only the plain 漢 after it is set.
  startText("[ruby text=あいうえお]漢[/ruby]漢\n", 40, 60);
  runFrames(1);
  EXPECT_NE(log_.find("収まらないため無視されます。(漢)"), std::string::npos) << log_;
  EXPECT_FALSE(layers().ruby().open);
  EXPECT_EQ(lineCharCounts(), (std::vector<int>{1}));
}

TEST_F(TextTagsTest, RubyMakesOneBlockAndReportsPairingErrors) {
  // The first ruby closes on its own /ruby. The ruby for b is refused while the one for a is open,
  // so a's /ruby closes a and the last /ruby has no pair.
  startText("[ruby text=かん]漢字[/ruby][ruby text=a][ruby text=b][/ruby][/ruby]\n");
  runFrames(1);
  const auto& blocks = current().getLines()[0]->getBlocks();
  ASSERT_GE(blocks.size(), 1u);
  EXPECT_EQ(blocks[0]->getBaseChars().size(), 2u);
  EXPECT_EQ(blocks[0]->getRubyChars().size(), 2u);
  EXPECT_NE(log_.find("[ruby text=\"b\"] rubyタグは二重にできません。"), std::string::npos) << log_;
  EXPECT_NE(log_.find("[/ruby] 対になるrubyタグが見つかりません。"), std::string::npos) << log_;
}

TEST_F(TextTagsTest, LineBreakingTagsReachTheCurrentLayer) {
  startText(
      "[prohibit head=あ][indent pair=「」 range=3 nest=1][wordparts parts=ab]\n"
      "い[rt]う[rt omitblankline=1][rt omitblankline=1]え\n");
  runFrames(1);
  EXPECT_EQ(current().getHeadChars(), (TextCharSet{"あ"}));
  EXPECT_FALSE(current().getFootChars().empty());  // the default foot set
  EXPECT_EQ(lineCharCounts(), (std::vector<int>{1, 1, 1}));
}

TEST_F(TextTagsTest, AClickOnALinkRunsItsHandlerOnceAndDisablesTheLinks) {
  startText(
      "あ[link label=*x]いう[/link]え[link label=*y]お[/link]\n[stop]\n"
      "*x\n[var name=f.clicked data=$f.clicked+1]\n[stop]\n");
  runFrames(1);
  ASSERT_EQ(current().getLinks().size(), 2u);
  const auto& first = current().getLinks()[0];
  EXPECT_EQ(first->getAction().params.at("file"), "main.iet");
  ASSERT_EQ(first->getChars().size(), 2u);
  const auto& c = first->getChars()[1];
  // Calling the click handler of い, the second character of the first link, runs *x once. After
  // the click every link has lost its handler, the second link included.
  c->getSprite()->getEventHandler(kEventClick)();
  runFrames(2);
  EXPECT_EQ(var("f.clicked"), "1");
  EXPECT_FALSE(c->getSprite()->getEventHandler(kEventClick));
  EXPECT_FALSE(current().getLinks()[1]->getChars()[0]->getSprite()->getEventHandler(kEventClick));
}

TEST_F(TextTagsTest, ClickGlyphShowsAtLineAndPageWaits) {
  startText(
      "[lyc id=line width=4 height=4 color=ff0000][lyc id=page width=4 height=4 color=00ff00]\n"
      "[lyprop id=line visible=0][lyprop id=page visible=0][flip]\n"
      "[glyph layer=line left=50 top=60 rplayer=page rpleft=70 rptop=80]\n"
      "あ[waitclick]い[waitclick][rp]\n");
  // waitclick only sets the click-wait state, so the line glyph shows without a real click.
  engine_->registerTag(
      "waitclick", [this](const CScriptBlock&, bool) { engine_->setState(CVelmora::kClickWait); });
  runFrames(2);
  const auto line = engine_->screen().getRootLayer()->find("line");
  const auto page = engine_->screen().getRootLayer()->find("page");
  ASSERT_TRUE(line && page);
  EXPECT_TRUE(line->getVisible());
  EXPECT_EQ(line->getX(), 50.0f);
  EXPECT_EQ(line->getY(), 60.0f);
  EXPECT_FALSE(page->getVisible());

  // Leaving the wait hides the line glyph at once, before any update runs.
  engine_->setState(CVelmora::kRunning);
  EXPECT_FALSE(line->getVisible());
  runFrames(1);
  EXPECT_EQ(layers().getShownGlyph(), "page");
  EXPECT_TRUE(page->getVisible());
  EXPECT_EQ(page->getX(), 70.0f);
  EXPECT_FALSE(line->getVisible());
}

TEST_F(TextTagsTest, ScetweenFillsEachLayersLists) {
  // The alpha diff -255 is stored as -1 and the xscale diff 50 as 0.5, the msec parameter fills
  // time, the param entireleft sets blockMode, and easein_quad is ease 1.
  startText(
      "[scetween type=in param=alpha diff=-255 time=100 delay=10]\n"
      "[scetween type=out param=entireleft diff=30 msec=50 randomdelay=1 ease=easein_quad]\n"
      "[scetween type=backlog_up_in param=top diff=5]\n"
      "[scetween type=hide param=size]\n"
      "[chgmsg id=b][scetween type=in param=xscale diff=50][scetween type=show param=rotate]\n"
      "[scetween type=show mode=init]\n");
  runFrames(1);
  const CMessageLayers::TTweenLists& main = layers().tweenLists("");
  ASSERT_EQ(main.in.size(), 1u);
  EXPECT_EQ(main.in[0].param, kTweenAlpha);
  EXPECT_FLOAT_EQ(main.in[0].diff, -1.0f);
  EXPECT_EQ(main.in[0].time, 100);
  EXPECT_EQ(main.in[0].delay, 10);
  EXPECT_TRUE(main.in[0].entering);
  ASSERT_EQ(main.out.size(), 1u);
  EXPECT_TRUE(main.out[0].blockMode);
  EXPECT_TRUE(main.out[0].randomDelay);
  EXPECT_FALSE(main.out[0].entering);
  EXPECT_EQ(main.out[0].time, 50);
  EXPECT_EQ(main.out[0].ease, 1);
  // size is not accepted for hide, so the tag is logged and the hide list stays empty.
  EXPECT_TRUE(main.hide.empty());
  EXPECT_NE(log_.find("[scetween param=\"size\" type=\"hide\"] パラメータが不正です。"),
            std::string::npos)
      << log_;
  // backlog_up_in goes to a backlog list rather than to the lists of any message layer.
  ASSERT_EQ(layers().backlogTweens("backlog_up_in").size(), 1u);
  EXPECT_TRUE(layers().backlogTweens("backlog_up_in")[0].entering);
  const CMessageLayers::TTweenLists& b = layers().tweenLists("b");
  ASSERT_EQ(b.in.size(), 1u);
  EXPECT_FLOAT_EQ(b.in[0].diff, 0.5f);
  // mode=init clears the show list of b, which held the rotate tween.
  EXPECT_TRUE(b.show.empty());
}

TEST_F(TextTagsTest, MessageLayerTargetsOfTheLayerTags) {
  startText(
      "[chgmsg id=m layered=1][lyprop id=~m left=12 alpha=128]\n"
      "[lytween id=~m param=top from=0 to=40 time=100000]\n"
      "[lytweendel id=~m][lyrename id=m to=n][lyprop id=~n top=7]\n");
  runFrames(2);
  const auto layer = layers().find("n");
  ASSERT_TRUE(layer);
  EXPECT_FALSE(layers().find("m"));
  EXPECT_EQ(layers().currentName(), "n");
  EXPECT_EQ(layer->getX(), 12.0f);
  EXPECT_EQ(layer->getY(), 7.0f);
  EXPECT_NEAR(layer->getAlpha(), 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(log_.find("見つかりません"), std::string::npos) << log_;
}

TEST_F(TextTagsTest, VarOperationsReadTheCurrentLayer) {
  startText(
      "[chgmsg id=m][font width=123.7 height=45]あい[ruby text=か]字[/ruby]\n"
      "[var name=f.w system=get_message_layer_width]\n"
      "[var name=f.h system=get_message_layer_height]\n"
      "[var name=f.tags system=get_message_tags id=m]\n"
      "[var name=f.all system=get_message_tags id=m allfont=1]\n"
      "[var name=f.none system=get_message_tags id=nothing]\n");
  runFrames(1);
  // width=123.7 is read back as 123, without its fraction.
  EXPECT_EQ(var("f.w"), "123");
  EXPECT_EQ(var("f.h"), "45");
  // The five tags are font, print あい, ruby, print 字 and /ruby. The font tag lists height before
  // width, unlike the script.
  EXPECT_EQ(var("f.tags.size"), "5");
  EXPECT_EQ(var("f.tags.0"), "font,height,45,width,123.7");
  EXPECT_EQ(var("f.tags.1"), "print,data,あい");
  EXPECT_EQ(var("f.tags.2"), "ruby,text,か");
  EXPECT_EQ(var("f.tags.4"), "/ruby");
  // allfont=1 adds the layer's full starting font as the first tag, so each of the other tags
  // moves up by one.
  EXPECT_EQ(var("f.all.size"), "6");
  EXPECT_EQ(var("f.all.0").rfind("font,left,0,top,0,width,100,height,200,", 0), 0u)
      << var("f.all.0");
  EXPECT_EQ(var("f.all.1"), var("f.tags.0"));
  // An unknown layer id writes no size.
  EXPECT_FALSE(hasVar("f.none.size"));
}

}  // namespace
}  // namespace velmora::test
