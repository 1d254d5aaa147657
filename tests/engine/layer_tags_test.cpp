// The layer, transition, animation and tween tags on an engine with an off-screen screen.
#include <filesystem>

#include "display/layer.h"
#include "display/surface.h"
#include "display/tween/tween_registry.h"
#include "display/velmora_layer.h"
#include "engine/engine_fixture.h"
#include "engine/layer_tags/layer_tag_messages.h"
#include "stage/screen.h"
#include "support/temp_folder.h"

namespace velmora::test {
namespace {

// Fixture: startScene runs a one-file scenario and expects initScreen to succeed, which it signals
// by returning false. node finds a layer by id under the root. props gives that layer's back-page
// properties, or null when there is no such layer.
class LayerTagsTest : public EngineTest {
 protected:
  CVelmora& startScene(const std::string& scenario) {
    CVelmora& engine = start({{"main.iet", scenario}});
    EXPECT_FALSE(engine.initScreen(nullptr));
    return engine;
  }
  std::shared_ptr<CVelmoraLayer> node(const std::string& id) {
    return engine_->screen().getRootLayer()->find(id);
  }
  std::shared_ptr<IDisplayObject> props(const std::string& id) {
    std::shared_ptr<CVelmoraLayer> found = node(id);
    return found ? found->getBackProps() : nullptr;
  }
};

// Each failing tag must be logged as exactly one line carrying its position, the tag and its
// message. f.after shows that the script carried on past the failure.
TEST_F(LayerTagsTest, FailuresAreReportedWithTheTag) {
  const struct {
    const char* tag;
    const char* message;
  } cases[] = {
      {"[lyc id=a file=missing]", kFileNotLoadedMessage},
      {"[lyc id=a width=10 height=10]", kFileNotLoadedMessage},
      {"[lyc id=a width=10 height=10 color=ff0000 mask=missing]", kFileNotLoadedMessage},
      {"[lyprop id=nothing left=1]", kLayerNotFoundMessage},
      {"[lyprop id=~msg left=1]", kLayerNotFoundMessage},
      {"[lyrename id=nothing to=b]", kLayerNotFoundMessage},
      {"[lydrag id=nothing]", kLayerNotFoundMessage},
      {"[lyedit id=nothing mode=gray]", kLayerNotFoundMessage},
      {"[lysave id=nothing file=x]", kLayerNotFoundMessage},
      {"[lytween id=nothing param=left to=1 time=1]", kLayerNotFoundMessage},
      {"[lytweendel id=nothing]", kLayerNotFoundMessage},
      {"[anime id=a mode=other]", "modeパラメータが不正です。"},
      {"[trans type=2 rule=missing time=100]",
       "エクスターナルトランジション用のルール画像が読み込めません。"},
      {"[savess file=x]", "takessタグを実行せずにsavessタグが実行されました。"},
  };
  for (const auto& c : cases) {
    log_.clear();
    startScene(std::string(c.tag) + "\n[var name=f.after data=1]\n");
    runFrames(3);
    // One line: the position, the tag, the message.
    EXPECT_EQ(log_.rfind("main.iet(1): [", 0), 0u) << c.tag << ": " << log_;
    EXPECT_EQ(log_.find('\n'), log_.size() - 1) << c.tag << ": " << log_;
    EXPECT_NE(log_.find(std::string("] ") + c.message), std::string::npos) << c.tag << ": " << log_;
    EXPECT_EQ(var("f.after"), "1") << c.tag;
  }
}

// One log check covers all three tags. The clip with only three fields and layermode add raise no
// error line, and "!" addresses the root layer.
TEST_F(LayerTagsTest, LypropSetsThePropertiesOfTheLayerAndOfTheRoot) {
  startScene(
      "[lyc id=a width=40 height=20 color=80ff0000]\n"
      "[lyprop id=a left=10 top=5 xscale=50 alpha=128 clip=0,0,100 layermode=add]\n"
      "[lyprop id=! left=3]\n");
  runFrames(2);
  EXPECT_EQ(log_, "");
  std::shared_ptr<IDisplayObject> a = props("a");
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->getX(), 10.0f);
  EXPECT_FLOAT_EQ(a->getY(), 5.0f);
  EXPECT_FLOAT_EQ(a->getXScale(), 0.5f);
  EXPECT_NEAR(a->getAlpha(), 0.50196f, 1e-5);
  // alpha reaches both the back properties and the layer's own alpha.
  EXPECT_NEAR(node("a")->getLayerAlpha(), 0.50196f, 1e-5);
  // The test expects 1 for layermode add.
  EXPECT_EQ(a->getLayerMode(), 1);
  // The anchor is the image's centre.
  EXPECT_FLOAT_EQ(a->getAnchorX(), 20.0f);
  EXPECT_FLOAT_EQ(a->getAnchorY(), 10.0f);
  EXPECT_FLOAT_EQ(engine_->screen().getRootLayer()->getBackProps()->getX(), 3.0f);
}

// The rename moves g.a and g.b to h.a and h.b, and lydel then removes h.a alone. animedel also
// removes x, although x was made by lyc.
TEST_F(LayerTagsTest, RenameAndDeleteMoveWholeSubtrees) {
  startScene(
      "[lyc id=g.a width=4 height=4 color=ff0000]\n[lyc id=g.b width=4 height=4 color=ff0000]\n"
      "[lyrename id=g to=h]\n[lydel id=h.a]\n[lyc id=x width=4 height=4 color=ff0000]\n"
      "[animedel id=x]\n");
  runFrames(2);
  EXPECT_EQ(log_, "");
  EXPECT_EQ(node("g"), nullptr);
  EXPECT_EQ(node("h.a"), nullptr);
  EXPECT_NE(node("h.b"), nullptr);
  EXPECT_EQ(node("x"), nullptr);
}

// A sync tween puts the engine in kConditionWait until it ends. The delete=1 tween removes layer b
// when it finishes.
TEST_F(LayerTagsTest, SyncTweenWaitsAndDeleteRemovesTheLayerAtTheEnd) {
  startScene(
      "[lyc id=a width=4 height=4 color=ff0000]\n[lyc id=b width=4 height=4 color=ff0000]\n"
      "[lytween id=b param=top from=0 to=10 time=50 delete=1]\n"
      "[lytween id=a param=left from=0 to=100 time=100 sync=1]\n[var name=f.after data=1]\n"
      "[stop]\n");
  runFrames(1);
  EXPECT_EQ(engine_->state(), CVelmora::kConditionWait);
  EXPECT_FALSE(hasVar("f.after"));
  runFrames(3);  // 17 ms apart: the tweens started on the second frame
  EXPECT_FALSE(hasVar("f.after"));
  EXPECT_GT(props("a")->getX(), 0.0f);
  EXPECT_LT(props("a")->getX(), 100.0f);
  // Ten frames at 17 ms span 153 ms, which is more than the 100 ms tween needs from its start on
  // the second frame.
  runFrames(6);
  EXPECT_EQ(var("f.after"), "1");
  EXPECT_FLOAT_EQ(props("a")->getX(), 100.0f);
  EXPECT_EQ(node("b"), nullptr);
  EXPECT_EQ(log_, "");
}

// The repeated tweenset and /tweenset tags log nothing, as the log check at the end requires.
TEST_F(LayerTagsTest, TweensetRunsItsTweensInTurnAndLytweendelFinishesThem) {
  startScene(
      "[lyc id=a width=4 height=4 color=ff0000]\n[tweenset]\n[tweenset]\n"
      "[lytween id=a param=left from=0 to=10 time=34]\n"
      "[lytween id=a param=top from=0 to=20 time=34]\n[/tweenset]\n[/tweenset]\n"
      "[lyc id=b width=4 height=4 color=ff0000]\n"
      "[lytween id=b param=rotate from=0 to=90 time=1000 loop=-1]\n[stop]\n");
  // Two 34 ms tweens: the first runs from about 1017 to 1051, which is frame 4. The second then
  // runs to 1085, before frame 7 at 1102.
  runFrames(4);  // frames 17 ms apart from 1000 ms; the queue starts on the second
  std::shared_ptr<IDisplayObject> a = props("a");
  EXPECT_FLOAT_EQ(a->getX(), 10.0f);
  EXPECT_FLOAT_EQ(a->getY(), 0.0f);  // the second tween holds its start until its turn
  runFrames(3);
  EXPECT_FLOAT_EQ(a->getY(), 20.0f);
  // A tween that loops forever ends only by lytweendel, at its end value.
  ASSERT_FALSE(node("b")->getTweenIds().empty());
  // With loop=-1 the rotation never ends by itself. lytweendel sets the end value of 90 and clears
  // the layer's tween ids.
  engine_->execute(CScriptBlock("lytweendel", {{"id", "b"}}, 0), false);
  EXPECT_FLOAT_EQ(props("b")->getRotate(), 90.0f);
  EXPECT_TRUE(node("b")->getTweenIds().empty());
  EXPECT_EQ(log_, "");
}

// A crossfade of type 1 holds the script in kTransition. The new layer stays on the back page
// until the flip at the end, which here comes later than five frames (68 ms) and no later than
// eleven.
TEST_F(LayerTagsTest, CrossfadeHoldsTheScriptUntilThePagesFlip) {
  startScene(
      "[lyc id=a width=4 height=4 color=ff0000]\n[trans type=1 time=100 input=0]\n"
      "[var name=f.after data=1]\n[stop]\n");
  runFrames(1);
  EXPECT_EQ(engine_->state(), CVelmora::kTransition);
  // The new layer is still only on the back page.
  EXPECT_TRUE(engine_->screen().getRootLayer()->getForeChildren().empty());
  runFrames(4);
  EXPECT_FALSE(hasVar("f.after"));
  runFrames(6);
  EXPECT_EQ(var("f.after"), "1");
  EXPECT_EQ(engine_->screen().getRootLayer()->getForeChildren().count("a"), 1u);
}

TEST_F(LayerTagsTest, SkipModeEndsAnInterruptibleTransitionOnly) {
  // Skip is turned on while the transition runs; "2" is interruptible only when a skip was
  // already on at the tag.
  const struct {
    const char* input;
    bool endsAtOnce;
  } cases[] = {{"", true}, {" input=1", true}, {" input=2", false}, {" input=0", false}};
  for (const auto& c : cases) {
    startScene(std::string("[lyc id=a width=4 height=4 color=ff0000]\n[trans type=1 time=1000") +
               c.input + "]\n[var name=f.after data=1]\n[stop]\n");
    runFrames(1);
    ASSERT_EQ(engine_->state(), CVelmora::kTransition) << c.input;
    // Skip is switched on only after the transition has started.
    engine_->setCommandSkip(true, true);
    runFrames(1);
    // Without input, or with input=1, the transition ends at once and shows a. input=2 and input=0
    // keep running.
    EXPECT_EQ(hasVar("f.after"), c.endsAtOnce) << c.input;
    EXPECT_EQ(engine_->screen().getRootLayer()->getForeChildren().count("a"),
              c.endsAtOnce ? 1u : 0u)
        << c.input;
  }
}

TEST_F(LayerTagsTest, ImageExportsStayInsideTheSaveFolder) {
  TempFolder saves;
  CVelmora& engine = startScene(
      "[lyc id=a width=4 height=4 color=ff0000]\n[lysave id=a file=shot]\n"
      "[lysave id=a file=..\\\\outside]\n[takess]\n[savess width=0 file=thumb]\n"
      "[savess width=32 height=18 file=thumb.png]\n[lysave id=a file=taken]\n"
      "[savess file=taken]\n[savess width=100000 height=100000 file=huge]\n");
  // SaveDataPath is set after start but before any frame runs, so each export below resolves
  // against the temporary folder.
  CDynamicVariables::instance().setString("SaveDataPath", saves.str());
  // A folder in the way: the write fails and says so.
  std::filesystem::create_directory(saves.path() / "taken.png");
  (void)engine;
  runFrames(2);
  EXPECT_TRUE(std::filesystem::exists(saves.path() / "shot.png"));
  EXPECT_TRUE(std::filesystem::exists(saves.path() / "thumb.png"));
  EXPECT_FALSE(std::filesystem::exists(saves.path().parent_path() / "outside.png"));
  // The doubled backslash in the script text appears as a single one in the logged tag. The
  // thumb.png check passes because of the 32x18 savess, since width=0 was refused.
  EXPECT_EQ(log_,
            "main.iet(3): [lysave file=\"..\\outside\" id=\"a\"] 不正なパラメータです。\n"
            "main.iet(5): [savess file=\"thumb\" width=\"0\"] 不正なパラメータです。\n"
            "main.iet(7): [lysave file=\"taken\" id=\"a\"] ファイルに書き込めませんでした。\n"
            "main.iet(8): [savess file=\"taken\"] ファイルに書き込めませんでした。\n"
            "main.iet(9): [savess file=\"huge\" height=\"100000\" width=\"100000\"] "
            "不正なパラメータです。\n");
}

TEST_F(LayerTagsTest, LyeditEditsACopyOfTheLayerImage) {
  startScene(
      "[lyc id=a width=2 height=2 color=ff0000]\n[lyc id=b width=2 height=2 color=ff0000]\n"
      "[lyedit id=a mode=negative]\n[lyedit id=b mode=multiply color=ffffff]\n");
  runFrames(1);
  EXPECT_EQ(log_, "");
  const auto pixel = [this](const char* id) {
    return node(id)->getBackContent()->getSurface()->getPixel({1, 1});
  };
  // Negating opaque red gives opaque cyan, 0xFF00FFFF.
  EXPECT_EQ(pixel("a"), 0xFF00FFFFu);
  EXPECT_EQ(pixel("b"), 0xFFFE0000u);  // 255 x 255 >> 8
}

// flip, trans type=0 and trans with no type all show the back page at once. The engine reaches
// stop within the first frame.
TEST_F(LayerTagsTest, ImmediateTransAndFlipShowTheBackPage) {
  for (const char* tag : {"[flip]", "[trans type=0]", "[trans]"}) {
    startScene(std::string("[lyc id=a width=4 height=4 color=ff0000]\n") + tag + "\n[stop]\n");
    runFrames(1);
    EXPECT_EQ(engine_->state(), CVelmora::kStopped) << tag;
    EXPECT_EQ(engine_->screen().getRootLayer()->getForeChildren().count("a"), 1u) << tag;
  }
}

TEST_F(LayerTagsTest, DebugSkipLeavesOutWhatWouldBeShown) {
  // The file does not exist: a debug skip must not even try to load it.
  startScene("[lyc id=a file=missing.png]\n[anime id=an mode=init]\n[flip]\n[stop]\n");
  // Running to index 100 starts a debug skip. Nodes are still created, but no content is loaded
  // and the flip leaves the fore page empty.
  engine_->setRunToIndex(100);
  runFrames(1);
  EXPECT_EQ(log_, "");
  ASSERT_NE(node("a"), nullptr);
  EXPECT_EQ(node("a")->getBackContent(), nullptr);
  ASSERT_NE(node("an"), nullptr);
  EXPECT_TRUE(engine_->screen().getRootLayer()->getForeChildren().empty());
  EXPECT_FALSE(engine_->debugSkipping());  // the stop ended it
}

TEST_F(LayerTagsTest, LayerInfoReportsOneLayerOrTheWholeTree) {
  startScene(
      "[lyc id=a width=40 height=30 color=ff0000]\n[lyc id=c.d width=4 height=4 color=00ff00]\n"
      "[lyprop id=a left=12.7 top=3 alpha=128 xscale=150 rotate=45.9 layermode=multiply]\n"
      "[lyprop id=c left=1e30 top=-1e30]\n"
      "[var name=f.one system=get_layer_info id=a]\n"
      "[var name=f.missing system=get_layer_info id=zz]\n"
      "[var name=f.all system=get_layer_info]\n"
      "[var name=f.map system=get_layer_info style=map]\n");
  runFrames(1);
  EXPECT_EQ(log_, "");
  // left 12.7 and rotate 45.9 are reported truncated, as 12 and 45. alpha 128 and xscale 150 come
  // back as given, and yscale defaults to 100. multiply is expected as 2. f.all counts c, the
  // parent made for c.d, giving 3 layers. The 1e30 position of c is accepted without a log line.
  const std::pair<const char*, const char*> expected[] = {
      {"f.one.left", "12"},    {"f.one.top", "3"},     {"f.one.width", "40"},
      {"f.one.height", "30"},  {"f.one.alpha", "128"}, {"f.one.xscale", "150"},
      {"f.one.yscale", "100"}, {"f.one.rotate", "45"}, {"f.one.layermode", "2"},
      {"f.one.visible", "1"},  {"f.all.size", "3"},    {"f.all.0.id", "a"},
      {"f.all.1.id", "c"},     {"f.all.2.id", "c.d"},  {"f.all.2.width", "4"},
      {"f.map.c.d.id", "c.d"}, {"f.map.a.left", "12"}};
  for (const auto& [name, value] : expected) EXPECT_EQ(var(name), value) << name;
  // An unknown id sets no variables.
  EXPECT_FALSE(hasVar("f.missing.left"));
}

TEST_F(LayerTagsTest, AnimeBuildsFramesAndRefusesABitmapLayer) {
  startScene(
      "[anime id=an mode=init loop=0]\n"
      "[anime id=an mode=add width=4 height=4 file=missing time=0]\n"
      "[lyc id=bm width=4 height=4 color=ff0000]\n[anime id=bm mode=end time=10]\n");
  runFrames(1);
  EXPECT_NE(node("an"), nullptr);
  EXPECT_EQ(log_,
            "main.iet(2): [anime file=\"missing\" height=\"4\" id=\"an\" mode=\"add\" "
            "time=\"0\" width=\"4\"] 指定されたファイルは見つからないか、非対応形式です。\n"
            "main.iet(4): [anime id=\"bm\" mode=\"end\" time=\"10\"] "
            "指定されたアニメーションが見つかりません。\n");
}

}  // namespace
}  // namespace velmora::test
