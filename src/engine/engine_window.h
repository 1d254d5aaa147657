#pragma once
// What the engine asks of the window it runs in. The main window implements it; tests
// and tools may leave it out.

#include <string>

namespace velmora {

class IEngineWindow {
 public:
  virtual ~IEngineWindow() = default;
  // Title in UTF-8.
  virtual void setCaption(const std::string& utf8) = 0;
  // The window-maximised notification with "not maximised": toggles full screen.
  virtual void requestFullScreenToggle() = 0;
  // Minimises the window, or restores it when it is minimised.
  virtual void toggleMinimized() = 0;
  virtual bool isFullScreen() const = 0;
  virtual bool isMinimized() const = 0;
  // Destroys the game window as its own close would, without asking the scenario.
  virtual void destroyWindow() {}
};

}  // namespace velmora
