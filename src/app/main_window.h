#pragma once
// The main window: owns the engine, runs its frames and turns window events into the
// engine's window buttons, full screen, maximise policy and screen-saver exits.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "app/window.h"
#include "engine/engine_window.h"

namespace velmora {

class CFileFactory;
class CVelmora;

// Where frames go. Until the renderer is connected the window shows black frames and
// screenshots are reported as unavailable.
struct FrameOutput {
  // Draws the game screen into the window.
  std::function<void(platform::IWindow& window)> draw;
  // Writes the last drawn game screen as PNG; true on failure.
  std::function<bool(const std::string& path)> screenshot;
};

struct MainWindowOptions {
  std::optional<uint64_t> frames;  // stop after this many frames
  // A headless run without a frame count ends once the game waits for the reader with
  // nothing that could continue it: no timer of its own and no scripted input left.
  bool stopWhenWaitingForReader = false;
  // True while scripted input is still to come; absent when there is none.
  std::function<bool()> inputLeft;
  // True when the run was asked from outside to end (interrupt or termination request).
  std::function<bool()> stopRequested;
  std::function<void(const std::string& path)> dumpVariables;
  // Resolves file names from the command line and input script (the launch folder).
  std::function<std::string(const std::string&)> resolvePath;
};

class CMainWindow final : public CGameApplication, public CGameWindow, public IEngineWindow {
 public:
  CMainWindow(platform::IPlatform& platform, MainWindowOptions options);
  ~CMainWindow() override;

  // Creates the window and the engine. True on failure (the window could not be made).
  bool create(platform::IPlatform& platform, const platform::WindowDesc& desc) override;
  // Creates the engine for this window and starts it; true when the boot scenario fails.
  // `configure` runs on the new engine before it starts (log sink, hooks).
  bool startEngine(std::shared_ptr<CFileFactory> files,
                   const std::function<void(CVelmora&)>& configure = {});
  CVelmora* engine() const { return engine_.get(); }

  void setFrameOutput(FrameOutput output) { output_ = std::move(output); }
  // Every window event also reaches these (input and touch attach here).
  void addEventListener(std::function<void(const platform::Event&)> listener) {
    listeners_.push_back(std::move(listener));
  }

  void updateFrame() override;
  void drawFrame() override;
  void frameEnded() override;
  int run() override;

  // IEngineWindow
  void setCaption(const std::string& utf8) override;
  void requestFullScreenToggle() override { maximizedNotification(false); }
  void toggleMinimized() override { setMinimized(!isMinimized()); }
  bool isFullScreen() const override { return CGameWindow::isFullScreen(); }
  bool isMinimized() const override { return CGameWindow::isMinimized(); }
  void destroyWindow() override { closeWindow(); }

  // Maximised from a size change, or "not maximised" from Alt+Enter.
  void maximizedNotification(bool maximized);

 protected:
  void handleEvent(const platform::Event& event) override;
  bool frameLimitReached() const override;

 private:
  void closeWindow();
  void onDestroy();
  bool windowButton(int button);
  void screenSaverExit();
  void drawBlack();
  void carryOut(const platform::Event& request);

  MainWindowOptions options_;
  std::unique_ptr<CVelmora> engine_;
  FrameOutput output_;
  std::vector<std::function<void(const platform::Event&)>> listeners_;
  bool screenSaver_ = false;
  std::optional<std::pair<int, int>> firstMouse_;
  bool toggling_ = false;
  bool altDown_ = false;
  bool destroyPosted_ = false;
  bool destroyed_ = false;
  bool shotReported_ = false;
  // Set after an update that left the game waiting for a reader nobody will bring.
  bool stuck_ = false;
  // Screenshot and variable-dump requests of this frame, carried out once it is drawn.
  std::vector<platform::Event> afterFrame_;
  std::vector<uint32_t> black_;
  bool blackStale_ = true;
};

}  // namespace velmora
