// The main window's frame loop and window events over the headless back end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/main_window.h"
#include "config/dynamic_variables.h"
#include "engine/memory_files.h"
#include "engine/velmora.h"
#include "file/process_state.h"
#include "platform/headless/headless_platform.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using SaveCall = std::tuple<bool, bool, std::string>;

// Each run builds a headless platform fed by a scripted input file, a 320 x 240 window and an
// engine over an in-memory main.iet. It then runs the frame loop until it ends, so each run starts
// from a fresh window.
class MainWindowTest : public ::testing::Test {
 protected:
  // The variable store is a single shared instance; destroying it keeps one test's settings out of
  // the next.
  void TearDown() override { CDynamicVariables::destroyInstance(); }

  // Runs `scenario` with the scripted `input` for at most `frames` frames.
  void run(const std::string& scenario, const std::string& input, uint64_t frames,
           const std::function<void(CVelmora&)>& configure = {}) {
    setProgramCharset(kCharsetUtf8);
    std::string error;
    platform::HeadlessOptions options;
    // Each script line names a frame and an event, as in "3 close".
    options.inputScript = folder_.write("input.txt", input);
    platform_ = platform::createHeadlessPlatform(options, error);
    ASSERT_TRUE(platform_) << error;
    MainWindowOptions windowOptions;
    // This caps the loop; tests that expect the cap to be reached check framesRun against it.
    windowOptions.frames = frames;
    window_ = std::make_unique<CMainWindow>(*platform_, windowOptions);
    platform::WindowDesc desc;
    desc.clientWidth = 320;
    desc.clientHeight = 240;
    // create and startEngine return true on failure.
    ASSERT_FALSE(window_->create(*platform_, desc));
    auto files = std::make_shared<test::MemoryFileFactory>(test::FileMap{{"main.iet", scenario}});
    ASSERT_FALSE(window_->startEngine(files, [this, &configure](CVelmora& engine) {
      // Save calls are recorded as (all, system, name) instead of being written, so tests can
      // check which saves happened.
      engine.setSaveDataWriter([this](bool all, bool system, const std::string& name) {
        saves_.emplace_back(all, system, name);
      });
      if (configure) configure(engine);
    }));
    window_->run();
  }
  platform::HeadlessWindow& native() {
    // The cast holds because the headless platform makes the native window.
    return static_cast<platform::HeadlessWindow&>(*window_->native());
  }

  test::TempFolder folder_;
  std::unique_ptr<platform::IPlatform> platform_;
  std::unique_ptr<CMainWindow> window_;
  std::vector<SaveCall> saves_;
};

TEST_F(MainWindowTest, CloseButtonWithoutHandlerSavesAndEnds) {
  // The close at frame 3, with no handler, saves everything and stops the loop.
  run("[stop]\n", "3 close\n", 100);
  EXPECT_EQ(window_->framesRun(), 3u);
  EXPECT_EQ(saves_.back(), SaveCall(true, true, ""));
}

TEST_F(MainWindowTest, CloseButtonTakenByTheScenarioKeepsRunning) {
  run("[stop]\n", "3 close\n", 10, [](CVelmora& engine) {
    // The handler claims button 0, so the close is taken and the loop runs to its 10-frame cap.
    engine.setWindowButtonHandler([](int button) { return button == 0; });
  });
  EXPECT_EQ(window_->framesRun(), 10u);
}

TEST_F(MainWindowTest, GameEndEndsTheLoopWithoutAFinalSave) {
  // [exit] ends the loop on the first frame, and only the system save (false, true, "") happens.
  run("[caption data=hello]\n[exit]\n", "", 100);
  EXPECT_EQ(window_->framesRun(), 1u);
  EXPECT_EQ(native().title(), "hello");
  ASSERT_EQ(saves_.size(), 1u);
  EXPECT_EQ(saves_[0], SaveCall(false, true, ""));
}

TEST_F(MainWindowTest, AltEnterAndMaximiseFollowThePolicy) {
  // The keydown, key and keyup events make the Alt+Enter of the test's name.
  run("[stop]\n", "1 keydown 18\n1 key 13\n1 keyup 18\n", 3);
  EXPECT_TRUE(window_->isFullScreen());
  // With s.enablemaximizedwindow set, maximising keeps the window; without it (next run),
  // maximising goes full screen.
  run("[var name=s.enablemaximizedwindow data=1]\n[stop]\n", "2 maximize\n", 4);
  EXPECT_FALSE(window_->isFullScreen());
  run("[stop]\n", "2 maximize\n", 4);
  EXPECT_TRUE(window_->isFullScreen());
}

TEST_F(MainWindowTest, ExecTogglesFullScreenAndMinimises) {
  run("[exec command=fullscreen]\n[exec command=minimize]\n[stop]\n", "", 5);
  EXPECT_TRUE(window_->isFullScreen());
  EXPECT_TRUE(native().isMinimized());
}

TEST_F(MainWindowTest, ScreenSaverEndsOnRealMovement) {
  CDynamicVariables::instance().setBool("ini.ScreenSaver", true);
  // Moves to the same point at frames 2 and 4 do not end it; the change to 6 5 at frame 6 does.
  run("[stop]\n", "2 move 5 5\n4 move 5 5\n6 move 6 5\n", 100);
  EXPECT_EQ(window_->framesRun(), 6u);
  CDynamicVariables::instance().setBool("ini.ScreenSaver", true);
  // A key press ends it on its own frame.
  run("[stop]\n", "2 keydown 65\n", 100);
  EXPECT_EQ(window_->framesRun(), 2u);
}

}  // namespace
}  // namespace velmora
