// The input tags and the input's frame steps on an engine over in-memory files.
#include <set>
#include <string>
#include <vector>

#include "display/layer.h"
#include "display/velmora_layer.h"
#include "engine/engine_fixture.h"
#include "platform/platform.h"
#include "stage/screen.h"

namespace velmora::test {
namespace {

using Keys = std::set<int32_t>;

class InputTagsTest : public EngineTest {
 protected:
  // Executes one tag directly with the given parameters, outside the frame loop, so no update
  // touches the input between this call and the checks that follow.
  void run(CVelmora& engine, const char* tag, CScriptBlock::Params params) {
    engine.execute(CScriptBlock(tag, std::move(params), 1), false);
  }
};

// Key 136 is the wheel-up notch. Given through keys, it sets the role's wheel flag instead of
// entering the key set, so role 4 ends with {13} and wheel up only. A quoted list may contain
// spaces.
TEST_F(InputTagsTest, KeyconfigReassignsRoles) {
  CVelmora& engine = start({{"main.iet",
                             "[keyconfig role=4 keys=136,13]\n"
                             "[keyconfig role=0]\n"
                             "[keyconfig role=16 keys=\"256, 319\"]\n"
                             "[stop]\n"}});
  runFrames(2);
  CVelmoraKeyConfig& config = engine.keyConfig();
  EXPECT_EQ(config.keys().at(4), Keys{13});
  EXPECT_TRUE(config.hasWheelUp(4));
  EXPECT_FALSE(config.hasWheelDown(4));
  EXPECT_TRUE(config.keys().at(0).empty()) << "a role and no keys leaves the role without keys";
  EXPECT_FALSE(config.hasWheelDown(0));
  EXPECT_EQ(config.keys().at(16), (Keys{256, 319}));
  // An empty log means every tag here was accepted.
  EXPECT_EQ(log_, "");
  // init gives back the defaults.
  ASSERT_FALSE(engine.init(true));
  EXPECT_EQ(engine.keyConfig().keys().at(0), (Keys{1, 13}));
  EXPECT_TRUE(engine.keyConfig().hasWheelDown(0));
}

// Each bad tag is logged with a file-and-line prefix and its message, and it leaves the default
// keys and wheel flags untouched. Roles run from 0 to 16 and key codes from 0 to 319, so 17, 320
// and -1 are rejected.
TEST_F(InputTagsTest, BadKeyconfigIsReportedAndChangesNothing) {
  const struct {
    const char* tag;
    const char* message;
  } cases[] = {
      {"[keyconfig keys=13]", "roleパラメータが必要です。"},
      {"[keyconfig role=17 keys=13]", "roleパラメータの値が不正です。"},
      {"[keyconfig role=-1]", "roleパラメータの値が不正です。"},
      {"[keyconfig role=0 keys=13,320]", "keysパラメータのキーコードが範囲外です。"},
      {"[keyconfig role=0 keys=-1]", "keysパラメータのキーコードが範囲外です。"},
  };
  for (const auto& c : cases) {
    log_.clear();
    CVelmora& engine = start({{"main.iet", std::string(c.tag) + "\n[stop]\n"}});
    // Captured before runFrames because the tag only runs during the frames.
    const CKeyConfig::KeyMap defaults = engine.keyConfig().keys();
    runFrames(2);
    EXPECT_EQ(engine.keyConfig().keys(), defaults) << c.tag;
    EXPECT_TRUE(engine.keyConfig().hasWheelDown(0)) << c.tag;
    EXPECT_EQ(log_.rfind("main.iet(1): [keyconfig", 0), 0u) << c.tag << ": " << log_;
    EXPECT_NE(log_.find(c.message), std::string::npos) << c.tag << ": " << log_;
  }
}

// Only the text 0 for allow disables the routine; any other value, even no, enables it. The file
// stays as set when later tags omit it.
TEST_F(InputTagsTest, RclickAllowsTheRoutineAndNamesItsFile) {
  CVelmora& engine = start({{"main.iet", "[stop]\n"}});
  EXPECT_FALSE(engine.rightClick().enabled) << "not allowed until rclick allows it";
  EXPECT_EQ(engine.rightClick().file, "rclick.iet");
  run(engine, "rclick", {});
  EXPECT_TRUE(engine.rightClick().enabled);
  EXPECT_EQ(engine.rightClick().file, "rclick.iet");
  run(engine, "rclick", {{"allow", "0"}, {"file", "menu.iet"}});
  EXPECT_FALSE(engine.rightClick().enabled);
  EXPECT_EQ(engine.rightClick().file, "menu.iet");
  run(engine, "rclick", {{"allow", "no"}});
  EXPECT_TRUE(engine.rightClick().enabled) << "false only for the text 0";
}

// Only the cursor calls are recorded; every other method does nothing.
class FakeWindow final : public platform::IWindow {
 public:
  void setTitle(const std::string&) override {}
  void reshape(int, int, int, int) override {}
  platform::Size clientSize() const override { return {320, 240}; }
  void setFullScreen(bool) override {}
  bool isFullScreen() const override { return false; }
  void minimize() override {}
  void maximize() override {}
  void restore() override {}
  void showCursor(bool visible) override { shown.push_back(visible); }
  void warpCursor(int x, int y) override {
    warps.push_back(std::to_string(x) + "," + std::to_string(y));
  }
  void presentFrame(const uint32_t*, int, int, int) override {}

  std::vector<bool> shown;
  std::vector<std::string> warps;
};

// A warp maps script coordinates back to window pixels. With scale 0.5 and offset 80, (10, 21)
// becomes (10 / 0.5 + 80, 21 / 0.5) = (100, 42).
TEST_F(InputTagsTest, MouseWarpsThroughThePointerMapping) {
  CVelmora& engine = start({{"main.iet", "[mouse left=10 top=20]\n[mouse left=5]\n[stop]\n"}});
  FakeWindow window;
  engine.cursor().setWindow(&window);
  // Each update copies the screen's mapping (here the identity) before the tags run.
  runFrames(2);
  EXPECT_EQ(window.warps, (std::vector<std::string>{"10,20"})) << "left alone does not warp";
  // Set after the frames because the next update would overwrite them with the screen's mapping.
  engine.input().setScale(0.5f);
  engine.input().setOffset(80.0f, 0.0f);
  run(engine, "mouse", {{"left", "10"}, {"top", "21"}});
  EXPECT_EQ(window.warps, (std::vector<std::string>{"10,20", "100,42"}));
  // 2147483647 / 0.5 + 80 lies beyond any int coordinate, so no warp is made.
  run(engine, "mouse", {{"left", "2147483647"}, {"top", "0"}});
  EXPECT_EQ(window.warps.size(), 2u) << "a position no window can have is not sent";
}

// The hide option shows and hides the cursor through the window, autohide counts milliseconds
// since the last move, and a hide set by the tag outranks pointer moves.
TEST_F(InputTagsTest, MouseHidesTheCursorAndAutoHides) {
  CVelmora& engine = start({{"main.iet", "[stop]\n"}});
  FakeWindow window;
  engine.cursor().setWindow(&window);
  runFrames(1);
  run(engine, "mouse", {{"hide", "1"}});
  EXPECT_TRUE(engine.cursor().hidden());
  EXPECT_EQ(window.shown, (std::vector<bool>{false}));
  run(engine, "mouse", {{"hide", "0"}, {"autohide", "100"}});
  EXPECT_FALSE(engine.cursor().hidden());
  EXPECT_TRUE(engine.cursor().shown());
  // Setting autohide stamps the current frame time as the last move.
  const uint32_t started = engine.cursor().lastMove();
  ASSERT_EQ(started, engine.frameTime());
  // Hidden once the pointer has been still for 100 ms, and shown by the next move.
  while (now_ - started < 100) {
    runFrames(1);
    EXPECT_TRUE(engine.cursor().shown()) << now_ - started;
  }
  // The first frame at or past 100 ms hides the cursor and resets lastMove to 0.
  runFrames(1);
  EXPECT_FALSE(engine.cursor().shown());
  EXPECT_EQ(engine.cursor().lastMove(), 0u);
  engine.cursor().pointerMoved(now_);
  EXPECT_TRUE(engine.cursor().shown());
  // A cursor hidden by the tag is not shown by moves.
  run(engine, "mouse", {{"hide", "1"}});
  engine.cursor().pointerMoved(now_);
  EXPECT_FALSE(engine.cursor().shown());
  // init turns auto-hide off and shows the cursor.
  ASSERT_FALSE(engine.init(true));
  EXPECT_EQ(engine.cursor().autoHide(), 0u);
  EXPECT_TRUE(engine.cursor().shown());
  EXPECT_TRUE(window.shown.back());
}

// The layer spans (20, 10) to (30, 20), so the pointer at (25, 15) is inside and at (5, 5) is
// outside. The recorded strings are kind values; the expected order shows click as 0, rollover as
// 1 and rollout as 2.
TEST_F(InputTagsTest, LayersSeeTheLivePointerEveryFrame) {
  CVelmora& engine =
      start({{"main.iet",
              "[lyc id=a width=10 height=10 color=ff0000]\n[lyprop id=a left=20 top=10]\n"
              "[flip]\n[stop]\n"}});
  // initScreen returns false on success, and the layer tree searched below exists only after it.
  ASSERT_FALSE(engine.initScreen(nullptr));
  runFrames(1);
  std::shared_ptr<CVelmoraLayer> node = engine.screen().getRootLayer()->find("a");
  ASSERT_TRUE(node);
  std::shared_ptr<ILayer> layer = node->getForeContent();
  ASSERT_TRUE(layer);
  std::vector<std::string> events;
  for (int kind : {kEventClick, kEventRollover, kEventRollout}) {
    layer->setEventHandler(kind, [&events, kind] { events.push_back(std::to_string(kind)); });
    layer->setEventEnabled(kind, true);
  }
  CVelmoraInput& input = engine.input();
  input.setPointer(TPoint<int>(25, 15));
  runFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"1"}));
  input.tap(1);  // pressed, then released: an injected click counts on its release
  runFrames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"1", "0"}));
  input.setPointer(TPoint<int>(5, 5));
  runFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"1", "0", "2"}));
}

}  // namespace
}  // namespace velmora::test
