#pragma once
// The game's window over the platform layer: placement and size rules, and the
// fixed-aspect and full-screen behaviour of the game window.

#include <memory>
#include <string>

#include "platform/platform.h"

namespace velmora {

class CWindow {
 public:
  virtual ~CWindow();

  // A client width or height of 0 means the whole desktop. Fails (true) when the window
  // would not fit the desktop or the platform cannot make it.
  virtual bool create(platform::IPlatform& platform, const platform::WindowDesc& desc);
  virtual void reshape(int x, int y, int clientWidth, int clientHeight);
  virtual void destroy() { window_.reset(); }

  int x() const { return x_; }
  int y() const { return y_; }
  int clientWidth() const { return clientWidth_; }
  int clientHeight() const { return clientHeight_; }
  // Client width / client height, fixed at creation.
  float aspectRatio() const { return aspect_; }
  const std::string& title() const { return title_; }
  int desktopWidth() const { return desktopWidth_; }
  int desktopHeight() const { return desktopHeight_; }
  platform::IWindow* native() const { return window_.get(); }

 protected:
  std::unique_ptr<platform::IWindow> window_;
  int x_ = 0;
  int y_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  float aspect_ = 1.0f;
  std::string title_;
  int desktopWidth_ = 0;
  int desktopHeight_ = 0;
  // Outer minus client size; the platform draws decorations itself, so it is 0 here.
  int frameWidth_ = 0;
  int frameHeight_ = 0;
};

// The client size after an interactive resize from old to new with a fixed aspect
// ratio: when the height changed (a top or bottom edge) the width follows it, otherwise
// the height follows the width. `followedHeight` tells which rule applied.
platform::Size fixedAspectSize(platform::Size before, platform::Size after, float aspect,
                               bool& followedHeight);

// The largest client size of the given aspect ratio inside the available area, and its
// centred place: the fallback when the requested size does not fit the desktop.
platform::WindowDesc fitToDesktop(const platform::WindowDesc& desc, float aspect,
                                  int availableWidth, int availableHeight);

class CGameWindow : public CWindow {
 public:
  bool create(platform::IPlatform& platform, const platform::WindowDesc& desc) override;

  void setFixedAspect(bool on) { fixedAspect_ = on; }
  bool fixedAspect() const { return fixedAspect_; }
  // Applies the fixed-aspect rule to a size the user dragged the window to.
  void onResized(int clientWidth, int clientHeight);

  virtual void toggleFullScreen();
  bool isFullScreen() const { return fullScreen_; }
  bool resizeFollowsHeight() const { return followsHeight_; }
  void setResizeFollowsHeight(bool on) { followsHeight_ = on; }
  bool isMinimized() const { return minimized_; }
  void setMinimized(bool on);

 private:
  bool fixedAspect_ = false;
  bool followsHeight_ = false;
  bool fullScreen_ = false;
  bool minimized_ = false;
};

}  // namespace velmora
