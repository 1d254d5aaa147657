// The ime, dialog, slider and uidel tags and the touch handler on an engine over in-memory
// files.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "display/layer.h"
#include "display/surface.h"
#include "engine/engine_fixture.h"
#include "engine/ui_tags/user_interface.h"
#include "file/encoding.h"
#include "image/png_writer.h"
#include "input/slider.h"
#include "lua/lua_fixture.h"
#include "platform/platform.h"
#include "render/memory_surface.h"
#include "stage/screen.h"
#include "support/file_text.h"
#include "support/temp_folder.h"

namespace velmora::test {
namespace {

// A KeyDown event with only its key set.
platform::Event keyDown(int key) {
  platform::Event e;
  e.type = platform::EventType::KeyDown;
  e.key = key;
  return e;
}

platform::Event text(const std::string& utf8) {
  platform::Event e;
  e.type = platform::EventType::TextInput;
  e.text = utf8;
  return e;
}

// A dialog's answer: button 1 for OK and 0 for Cancel, with the text field's contents in text.
platform::Event answer(bool ok, const std::string& utf8 = {}) {
  platform::Event e;
  e.type = platform::EventType::DialogAnswer;
  e.button = ok ? 1 : 0;
  e.text = utf8;
  return e;
}

// Adds a screen to EngineTest's engine so that dialogs can open; send hands an event to the
// engine's UI and returns whether it was taken.
class UiTagsTest : public EngineTest {
 protected:
  // An engine with an off-screen screen, so that dialogs have an area to open in.
  CVelmora& startUi(const std::string& scenario, int charset = kCharsetUtf8, FileMap extra = {}) {
    extra["main.iet"] = scenario;
    CVelmora& engine = start(std::move(extra), 1, charset);
    EXPECT_FALSE(engine.initScreen(nullptr));
    EXPECT_FALSE(engine.init(true));
    return engine;
  }
  bool send(const platform::Event& e) { return engine_->ui().handleEvent(e); }
};

TEST_F(UiTagsTest, DialogResults) {
  struct Case {
    const char* name;
    const char* tag;
    int charset;
    platform::Event event;
    const char* answer;  // the value of r, "-" when unset
    std::string name_;   // the value of t, "-" when unset
  };
  // varname sets r (1 for OK, 0 for Cancel) and gives the dialog a cancel button; textfield sets
  // t, which takes the answered text on OK and holds the message on Cancel. textfieldsize cuts by
  // characters: six UTF-8 characters become three, and under Shift_JIS "aあbい" stays whole at 4 and
  // loses "い" at 3, with t stored in Shift_JIS. Key 13 answers OK.
  const Case cases[] = {
      {"OK with a text", "[dialog varname=r textfield=t message=abc]", kCharsetUtf8,
       answer(true, "xyz"), "1", "xyz"},
      {"Cancel keeps the field's text", "[dialog varname=r textfield=t message=abc]", kCharsetUtf8,
       answer(false), "0", "abc"},
      {"six characters cut to three", "[dialog varname=r textfield=t textfieldsize=3]",
       kCharsetUtf8, answer(true, "日本語テキス"), "1", "日本語"},
      {"cut counted in Shift_JIS", "[dialog textfield=t textfieldsize=4]", kCharsetSjis,
       answer(true, "aあbい"), "-", utf8ToSjis("aあbい")},
      {"cut counted in Shift_JIS", "[dialog textfield=t textfieldsize=3]", kCharsetSjis,
       answer(true, "aあbい"), "-", utf8ToSjis("aあb")},
      {"OK only", "[dialog message=hello]", kCharsetUtf8, answer(true, "ignored"), "-", "-"},
      {"Enter after half a second", "[dialog varname=r]", kCharsetUtf8, keyDown(13), "1", "-"},
  };
  for (const Case& c : cases) {
    // Each scenario sets after only once the dialog has returned, and then stops.
    CVelmora& engine = startUi(std::string(c.tag) + "[var name=after data=1][stop]\n", c.charset);
    runFrames(2);
    ASSERT_EQ(engine.state(), CVelmora::kDialog) << c.name;
    EXPECT_TRUE(engine.ui().dialog().isDialogOpen()) << c.name;
    EXPECT_TRUE(engine.ui().touch().isSuspended()) << c.name;
    EXPECT_EQ(engine.ui().dialog().hasCancel(),
              std::string(c.tag).find("varname") != std::string::npos);
    // Without a platform the controls take the time of the last frame.
    now_ += 600;
    runFrames(1);
    EXPECT_TRUE(send(c.event)) << c.name;
    runFrames(2);
    EXPECT_FALSE(engine.ui().dialog().isDialogOpen()) << c.name;
    EXPECT_FALSE(engine.ui().touch().isSuspended()) << c.name;
    // hasVar tells an unset variable from an empty one; an unset one is shown as "-".
    EXPECT_EQ(hasVar("r") ? var("r") : "-", c.answer) << c.name;
    EXPECT_EQ(hasVar("t") ? var("t") : "-", c.name_) << c.name;
    EXPECT_EQ(var("after"), "1") << c.name;
    EXPECT_EQ(engine.state(), CVelmora::kStopped) << c.name;
  }
}

TEST_F(UiTagsTest, DialogStateStopsInputAndTheCloseButtonCancels) {
  CVelmora& engine = startUi(
      "[setonwindowbutton button=0 label=*closed]"
      "[dialog varname=r textfield=t message=abc][var name=after data=1][stop]\n"
      "*closed\n[var name=closed data=$s.status.windowbutton][stop]\n");
  runFrames(2);
  ASSERT_EQ(engine.state(), CVelmora::kDialog);
  // Keys typed while the dialog is up go into it, not to the input.
  engine.input().keyEvent(13, true);
  runFrames(3);
  EXPECT_FALSE(engine.input().isDown(13)) << "the input is not polled in the dialog state";
  // The window button cancels the dialog: r is 0 and t is empty, unlike a Cancel answer, which
  // keeps the message; the scenario then jumps to *closed, so after is never set and closed holds
  // the button number 0.
  EXPECT_TRUE(engine.onWindowButton(0));
  EXPECT_EQ(var("r"), "0");
  EXPECT_EQ(var("t"), "");
  runFrames(2);
  EXPECT_EQ(var("closed"), "0");
  EXPECT_FALSE(hasVar("after"));
}

TEST_F(UiTagsTest, DialogThatCannotOpenDoesNotHangTheGame) {
  // No screen: the dialog has no area to open in, and the scenario goes on.
  CVelmora& engine = start({{"main.iet", "[dialog varname=r][var name=after data=1][stop]\n"}});
  runFrames(3);
  EXPECT_EQ(var("after"), "1");
  EXPECT_FALSE(hasVar("r"));
  EXPECT_FALSE(engine.ui().touch().isSuspended());
}

TEST_F(UiTagsTest, ImeLineAndField) {
  struct Case {
    const char* tag;
    uint32_t wait;  // ms before Enter
    bool finishes;
  };
  // The line form finishes on the first Enter; the field form needs the wait: 500 ms is too short,
  // 1100 ms is enough.
  const Case cases[] = {
      {"[ime varname=n default=太]", 0, true},
      {"[ime type=field left=10 top=10 width=200 height=24 varname=n default=太]", 500, false},
      {"[ime type=field left=10 top=10 width=200 height=24 varname=n default=太]", 1100, true},
  };
  for (const Case& c : cases) {
    CVelmora& engine = startUi(std::string(c.tag) + "[var name=after data=$n][stop]\n");
    runFrames(2);
    ASSERT_EQ(engine.state(), CVelmora::kConditionWait) << c.tag;
    // "郎" is appended, and "x" is added then removed by Backspace (key 8); n follows the text even
    // when Enter does not finish.
    EXPECT_TRUE(send(text("郎")));
    EXPECT_TRUE(send(text("x")));
    EXPECT_TRUE(send(keyDown(8)));
    now_ += c.wait;
    runFrames(1);
    EXPECT_TRUE(send(keyDown(13)));
    runFrames(2);
    EXPECT_EQ(var("n"), "太郎") << c.tag;
    EXPECT_EQ(hasVar("after") ? var("after") : "-", c.finishes ? "太郎" : "-") << c.tag;
    if (c.finishes) {
      // Once the input has finished, the ime and its text field are gone and later text is not
      // taken.
      EXPECT_EQ(engine.ui().ime(), nullptr) << c.tag;
      EXPECT_EQ(engine.ui().textField(), nullptr) << c.tag;
      EXPECT_FALSE(send(text("y"))) << "the input has ended";
    }
  }
}

TEST_F(UiTagsTest, SliderSetsItsVariableAndUidelRemovesIt) {
  // A 200 x 20 track and a 20 x 20 knob as PNG files of the game.
  TempFolder folder;
  FileMap files;
  // Each PNG is written into a real temp folder, then read back into memory for the engine's file
  // map.
  for (const auto& [name, width] : {std::pair{"track.png", 200}, std::pair{"knob.png", 20}}) {
    CSurface surface;
    ASSERT_FALSE(surface.create(width, 20, kSurfaceArgb32, false));
    surface.fill(0xFF808080u);
    const std::string path = (folder / name).string();
    ASSERT_FALSE(writePngFile(surface, path));
    files[name] = slurp(path);
  }
  // bad lacks var_name and nofile names a missing track picture; neither becomes an overlay, and
  // the missing parameter is logged.
  CVelmora& engine = startUi(
      "[var name=vol data=50]"
      "[slider id=s x=50 y=100 width=1 background_path=track.png controller_path=knob.png "
      "var_min=0 var_max=100 var_name=vol]"
      "[slider id=bad x=50 y=100 width=1 background_path=track.png controller_path=knob.png "
      "var_min=0 var_max=100]"
      "[slider id=nofile x=0 y=0 height=1 background_path=none.png controller_path=knob.png "
      "var_min=0 var_max=100 var_name=vol]"
      "[stop]\n",
      kCharsetUtf8, std::move(files));
  runFrames(2);
  auto& overlays = engine.screen().getOverlays();
  ASSERT_EQ(overlays.count("s"), 1u);
  EXPECT_EQ(overlays.count("bad"), 0u);
  EXPECT_EQ(overlays.count("nofile"), 0u);
  EXPECT_NE(log_.find("パラメータが不足しているか、間違っています。"), std::string::npos) << log_;
  auto* slider = dynamic_cast<CUISlider*>(overlays.at("s").get());
  ASSERT_NE(slider, nullptr);
  // 50 + 50 / 100 × 180 of travel = 140, the knob's left edge at vol 50.
  EXPECT_FLOAT_EQ(slider->getController()->getX(), 140.0f);
  // A press at the right end of the track drags the knob there; the value is var_max.
  const CScreen& screen = engine.screen();
  // The game point (248,105), near the track's right end, is taken to a window pixel through the
  // screen's pointer scale and offset.
  const int px = static_cast<int>(248.0f / screen.getPointerScale() + screen.getPointerOffsetX());
  const int py = static_cast<int>(105.0f / screen.getPointerScale() + screen.getPointerOffsetY());
  engine.input().setPointer(TPoint<int>(px, py));
  engine.input().keyEvent(1, true);
  runFrames(1);
  // The press lands on the track, the knob is pinned at its end, and vol gets var_max.
  EXPECT_EQ(var("vol"), "100");
  // Under power saving an unchanged screen is not drawn again, but one a slider left is.
  CScreen& drawn = engine.screen();
  // With power saving at 1, the last of three draws of an unchanged screen is skipped; after uidel
  // removes the slider, the next drawFrame draws again.
  drawn.setPowerSaving(1);
  for (int i = 0; i < 3; ++i) drawn.drawFrame();
  EXPECT_FALSE(drawn.lastFrameDrawn());
  engine.execute(CScriptBlock("uidel", {{"id", "s"}}, 1), false);
  EXPECT_EQ(overlays.count("s"), 0u);
  drawn.drawFrame();
  EXPECT_TRUE(drawn.lastFrameDrawn());
}

TEST_F(UiTagsTest, TouchHoldOnlyAtClickWaitsWithAutoModeAllowed) {
  CVelmora& engine = startUi("[automode allow=1][@][dialog][stop]\n");
  runFrames(2);
  ASSERT_EQ(engine.state(), CVelmora::kClickWait);
  // At a click wait with automode allowed, touch hold is on; the click moves the scenario on to
  // the dialog, where it is off again.
  EXPECT_TRUE(engine.ui().touch().getTouchHold());
  engine.input().keyEvent(1, true);
  engine.input().keyEvent(1, false);
  runFrames(4);
  ASSERT_EQ(engine.state(), CVelmora::kDialog);
  EXPECT_FALSE(engine.ui().touch().getTouchHold());
}

TEST_F(LuaTest, TouchMethods) {
  CVelmora& engine = start({{"main.iet", "[stop]\n"}});
  // Contacts are in window pixels; Lua sees them in game coordinates, rounded.
  engine.input().setScale(0.5f);
  engine.input().setOffset(10.0f, 20.0f);
  CVelmoraTouch& touch = engine.ui().touch();
  touch.touchDown(3, TPoint<int>(110, 221), 1000);
  touch.touchDown(7, TPoint<int>(11, 20), 1000);
  EXPECT_FALSE(
      callBody("n = e:getTouchCount(); local p = e:getTouchPoint();"
               "points = p[3].x .. ',' .. p[3].y .. ';' .. p[7].x .. ',' .. p[7].y;"
               "e:setUseMultiTouch(2); e:setUseTouchHold(true); e:setFlickSensitivity(-1)"));
  EXPECT_EQ(global("n"), "2");
  EXPECT_EQ(global("points"), "50,101;1,0");
  EXPECT_EQ(touch.getFingerLimit(), 2);
  EXPECT_TRUE(touch.getTouchHold());
  EXPECT_EQ(touch.getFlickSensitivity(), -1);
  // A wrong argument is logged as a Lua message without failing the call, and the setting keeps
  // its value, as the finger limit still being 2 shows.
  const struct {
    const char* call;
    const char* message;
  } bad[] = {
      {"setUseMultiTouch('x')", "setUseMultiTouchの引数が不正です"},
      {"setUseTouchHold(1)", "setUseTouchHoldの引数が不正です"},
      {"setFlickSensitivity()", "setFlickSensitivityの引数が不正です"},
  };
  for (const auto& b : bad) {
    log_.clear();
    EXPECT_FALSE(callBody(std::string("e:") + b.call)) << b.call;
    EXPECT_EQ(log_, std::string("Lua: ") + b.message + "\n") << b.call;
  }
  EXPECT_EQ(touch.getFingerLimit(), 2);
}

}  // namespace
}  // namespace velmora::test
