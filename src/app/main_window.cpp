#include "app/main_window.h"

#include <iostream>

#include "config/dynamic_variables.h"
#include "engine/ui_tags/user_interface.h"
#include "engine/velmora.h"
#include "platform/platform.h"
#include "stage/screen.h"
#include "stage/screenshot.h"

namespace velmora {

namespace {
using platform::EventType;

constexpr int kKeyEnter = 13;
constexpr int kKeyAlt = 18;
constexpr int kKeyF4 = 115;
constexpr int kKeyF10 = 121;
enum WindowButton : int { kButtonClose = 0, kButtonMaximize = 1, kButtonMinimize = 2 };

// A click wait or stop without a timer of its own: only the reader could continue it.
bool waitsOnlyForReader(CVelmora& engine) {
  const int32_t state = engine.state();
  if (state == CVelmora::kDialog) return true;
  if (state != CVelmora::kClickWait && state != CVelmora::kStopped) return false;
  // Auto mode turns the page by itself once the text is shown; skipping goes on at once.
  if (state == CVelmora::kClickWait && (engine.autoMode() || engine.isSkipping())) return false;
  const CVelmora::CCaret& caret = engine.caret();
  return caret.waitUntil == 0 && !caret.anyWaitFlag();
}
}  // namespace

CMainWindow::CMainWindow(platform::IPlatform& platform, MainWindowOptions options)
    : CGameApplication(platform), options_(std::move(options)) {}

CMainWindow::~CMainWindow() {
  // The engine goes before the window it points to.
  engine_.reset();
}

bool CMainWindow::create(platform::IPlatform& platform, const platform::WindowDesc& desc) {
  if (CGameWindow::create(platform, desc)) return true;
  const CDynamicVariables& config = CDynamicVariables::instance();
  setFixedAspect(config.getBool("ini.FixedAspectRatio"));
  screenSaver_ = config.getBool("ini.ScreenSaver");
  return false;
}

bool CMainWindow::startEngine(std::shared_ptr<CFileFactory> files,
                              const std::function<void(CVelmora&)>& configure) {
  engine_ = std::make_unique<CVelmora>(std::move(files), this);
  if (engine_->initScreen(window_.get())) return true;
  if (!output_.draw) {
    output_.draw = [this](platform::IWindow&) {
      if (engine_) engine_->screen().drawFrame();
    };
    output_.screenshot = [this](const std::string& path) {
      return !engine_ || saveScreenshot(engine_->screen(), path);
    };
  }
  if (configure) configure(*engine_);
  return engine_->init(false);
}

void CMainWindow::setCaption(const std::string& utf8) {
  title_ = utf8;
  if (window_) window_->setTitle(utf8);
}

bool CMainWindow::frameLimitReached() const {
  if (options_.stopRequested && options_.stopRequested()) {
    std::cerr << "velmora: interrupted; the run ends\n";
    return true;
  }
  if (options_.frames && framesRun() >= *options_.frames) return true;
  if (stuck_) {
    std::cerr << "velmora: the game waits for input and none is left; the run ends\n";
    return true;
  }
  return false;
}

int CMainWindow::run() {
  CGameApplication::run();
  // Requests of the frame the run ended in see the last drawn picture.
  frameEnded();
  if (!destroyed_) onDestroy();
  return 0;
}

void CMainWindow::updateFrame() {
  if (!engine_) return;
  engine_->update(fps().now());
  if (engine_->state() == CVelmora::kExit && !destroyPosted_) {
    destroyPosted_ = true;
    // Handled at the next turn of the loop, like a posted message.
    quit();
  }
  fps().setUnthrottled(engine_->isSkipping());
  // Judged after the update, so that input delivered this frame has had its effect: the
  // frame's scripted events were all polled before it.
  stuck_ = options_.stopWhenWaitingForReader && !(options_.inputLeft && options_.inputLeft()) &&
           waitsOnlyForReader(*engine_);
}

void CMainWindow::drawFrame() {
  if (!window_) return;
  if (output_.draw) {
    output_.draw(*window_);
  } else {
    drawBlack();
  }
}

void CMainWindow::drawBlack() {
  // Like the renderer's power saving: an unchanged black screen is not presented again.
  if (!blackStale_) return;
  blackStale_ = false;
  const std::size_t pixels = static_cast<std::size_t>(clientWidth_) * clientHeight_;
  if (black_.size() != pixels) black_.assign(pixels, 0xFF000000u);
  window_->presentFrame(black_.data(), clientWidth_, clientHeight_, clientWidth_);
}

void CMainWindow::onDestroy() {
  destroyed_ = true;
  // A window closed while the game runs keeps its progress; an ended game saved already.
  if (engine_ && engine_->state() != CVelmora::kExit) {
    engine_->writeSaveData(true, true, engine_->autosaveMode() != 0 ? "autosave.dat" : "");
  }
  quit();
}

void CMainWindow::closeWindow() {
  if (!destroyed_) onDestroy();
}

bool CMainWindow::windowButton(int button) { return engine_ && engine_->onWindowButton(button); }

void CMainWindow::screenSaverExit() { closeWindow(); }

void CMainWindow::maximizedNotification(bool maximized) {
  const bool keep =
      maximized && engine_ && engine_->variables().getInt("s.enablemaximizedwindow") != 0;
  if (!keep) toggleFullScreen();
  blackStale_ = true;
  // The window-restored notification re-places the game screen once the stage exists.
}

void CMainWindow::handleEvent(const platform::Event& event) {
  for (const auto& listener : listeners_) listener(event);
  // The engine's dialog, text field and input line take their keys before the window.
  if (engine_ && engine_->ui().handleEvent(event)) return;
  if (event.type == EventType::Resized || event.type == EventType::Exposed ||
      event.type == EventType::RestoreRequest || event.type == EventType::MaximizeRequest ||
      event.type == EventType::FocusGained) {
    blackStale_ = true;
  }
  if (event.type == EventType::Resized && engine_) engine_->screen().updateScreenFit();
  // One notch sets the wheel key until a query takes it; bigger turns are ignored.
  if (event.type == EventType::Wheel && engine_) engine_->input().wheel(event.delta);
  switch (event.type) {
    case EventType::CloseRequest:
      if (!windowButton(kButtonClose)) closeWindow();
      break;
    case EventType::Quit:
      closeWindow();
      break;
    case EventType::KeyDown:
      if (screenSaver_) {
        screenSaverExit();
        break;
      }
      if (event.key == kKeyAlt) altDown_ = true;
      if (altDown_ && event.key == kKeyF4 && !windowButton(kButtonClose)) closeWindow();
      if (altDown_ && event.key == kKeyEnter && !event.repeat && !windowButton(kButtonMaximize)) {
        toggling_ = true;
        maximizedNotification(false);
        toggling_ = false;
      }
      // Alt alone and F10 open no system menu.
      (void)kKeyF10;
      break;
    case EventType::KeyUp:
      if (event.key == kKeyAlt) altDown_ = false;
      break;
    case EventType::MaximizeRequest:
      if (!windowButton(kButtonMaximize)) {
        if (window_) window_->maximize();
        maximizedNotification(true);
      }
      break;
    case EventType::MinimizeRequest:
      if (!windowButton(kButtonMinimize)) setMinimized(true);
      break;
    case EventType::RestoreRequest:
      setMinimized(false);
      break;
    case EventType::PointerMove:
      if (screenSaver_) {
        if (!firstMouse_) {
          firstMouse_ = std::make_pair(event.x, event.y);
        } else if (*firstMouse_ != std::make_pair(event.x, event.y)) {
          screenSaverExit();
        }
      }
      if (engine_) engine_->cursor().pointerMoved(engine_->frameTime());
      break;
    case EventType::Wheel:
    case EventType::ButtonDown:
      if (screenSaver_) screenSaverExit();
      break;
    case EventType::Resized:
      if (!toggling_) onResized(event.x, event.y);
      break;
    case EventType::Screenshot:
    case EventType::DumpVariables:
      afterFrame_.push_back(event);
      break;
    default:
      break;
  }
}

void CMainWindow::frameEnded() {
  std::vector<platform::Event> requests;
  requests.swap(afterFrame_);
  for (const platform::Event& request : requests) carryOut(request);
}

void CMainWindow::carryOut(const platform::Event& request) {
  const std::string path = options_.resolvePath ? options_.resolvePath(request.text) : request.text;
  if (request.type == EventType::DumpVariables) {
    if (options_.dumpVariables) options_.dumpVariables(path);
    return;
  }
  if (output_.screenshot) {
    if (output_.screenshot(path)) std::cerr << "velmora: cannot write " << path << "\n";
  } else if (!shotReported_) {
    shotReported_ = true;
    std::cerr << "velmora: shot is not available yet: the renderer is not connected\n";
  }
}

}  // namespace velmora
