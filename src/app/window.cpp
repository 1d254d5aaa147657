/*
 * Creates and reshapes the game window over the platform layer. CWindow::create checks the
 * requested size against the desktop and records position, size, aspect and title.
 * CGameWindow::create retries a request that is too large with the largest same-shaped size from
 * fitToDesktop. Afterwards onResized keeps the aspect recorded at creation through user resizes,
 * while flags mirror the full-screen and minimised state.
 */
#include "app/window.h"

#include <cmath>

namespace velmora {

CWindow::~CWindow() = default;

bool CWindow::create(platform::IPlatform& platform, const platform::WindowDesc& desc) {
  const platform::Size desktop = platform.desktopSize();
  desktopWidth_ = desktop.width;
  desktopHeight_ = desktop.height;
  platform::WindowDesc made = desc;
  // Either dimension at 0 makes both dimensions the whole desktop minus the frame, not just the
  // zero one.
  if (made.clientWidth == 0 || made.clientHeight == 0) {
    made.clientWidth = desktop.width - frameWidth_;
    made.clientHeight = desktop.height - frameHeight_;
  }
  // true means failure throughout this class; the window is created only when the size is positive
  // and fits the desktop.
  if (made.clientWidth <= 0 || made.clientHeight <= 0) return true;
  if (made.clientWidth + frameWidth_ > desktop.width ||
      made.clientHeight + frameHeight_ > desktop.height) {
    return true;
  }
  window_ = platform.createWindow(made);
  if (!window_) return true;
  clientWidth_ = made.clientWidth;
  clientHeight_ = made.clientHeight;
  // A centred window goes to the middle of the desktop, e.g. an 800-wide client on a 1920 desktop
  // gets x = (1920 - 800) / 2 = 560.
  x_ = made.centred ? (desktop.width - made.clientWidth) / 2 : made.x;
  y_ = made.centred ? (desktop.height - made.clientHeight) / 2 : made.y;
  aspect_ = static_cast<float>(clientWidth_) / static_cast<float>(clientHeight_);
  title_ = made.title;
  return false;
}

void CWindow::reshape(int x, int y, int clientWidth, int clientHeight) {
  x_ = x;
  y_ = y;
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  if (window_) window_->reshape(x, y, clientWidth, clientHeight);
}

platform::Size fixedAspectSize(platform::Size before, platform::Size after, float aspect,
                               bool& followedHeight) {
  // The height rule also applies when neither side changed. Example: 800x600 dragged to 800x650
  // with aspect 4/3 gives 650 * 1.333 = 866, so 866x650.
  followedHeight = after.height != before.height || after.width == before.width;
  if (followedHeight) {
    return {static_cast<int>(static_cast<float>(after.height) * aspect), after.height};
  }
  return {after.width, static_cast<int>(static_cast<float>(after.width) / aspect)};
}

platform::WindowDesc fitToDesktop(const platform::WindowDesc& desc, float aspect,
                                  int availableWidth, int availableHeight) {
  platform::WindowDesc fitted = desc;
  fitted.centred = false;
  if (availableHeight <= 0 || availableWidth <= 0 || aspect <= 0.0f) return fitted;
  const float desktopAspect =
      static_cast<float>(availableWidth) / static_cast<float>(availableHeight);
  // A desktop wider than the game limits the height. Example: 1920x1040 available with aspect 4/3
  // gives height 1040, width floor(1386.67 + 0.5) = 1387 and x = (1920 - 1387) / 2 = 266.
  if (desktopAspect > aspect) {
    fitted.clientHeight = availableHeight;
    fitted.clientWidth = static_cast<int>(std::floor(availableHeight * aspect + 0.5f));
    fitted.x = (availableWidth - fitted.clientWidth) / 2;
    fitted.y = 0;
  } else {
    fitted.clientWidth = availableWidth;
    fitted.clientHeight = static_cast<int>(std::floor(availableWidth / aspect + 0.5f));
    fitted.x = 0;
    fitted.y = (availableHeight - fitted.clientHeight) / 2;
  }
  return fitted;
}

bool CGameWindow::create(platform::IPlatform& platform, const platform::WindowDesc& desc) {
  // The base create returns false on success, which ends here; only a failure tries the fitted
  // size.
  if (!CWindow::create(platform, desc)) return false;
  // With a zero or negative request there is no shape to fit, so the failure stands.
  if (desc.clientWidth <= 0 || desc.clientHeight <= 0) return true;
  // Too large for the desktop: the largest window of the same shape that fits.
  const float aspect = static_cast<float>(desc.clientWidth) / static_cast<float>(desc.clientHeight);
  const platform::Size desktop = platform.desktopSize();
  const platform::WindowDesc fitted =
      fitToDesktop(desc, aspect, desktop.width - frameWidth_, desktop.height - frameHeight_);
  return CWindow::create(platform, fitted);
}

void CGameWindow::onResized(int clientWidth, int clientHeight) {
  if (!fixedAspect_ || fullScreen_) {
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    return;
  }
  const platform::Size size = fixedAspectSize({clientWidth_, clientHeight_},
                                              {clientWidth, clientHeight}, aspect_, followsHeight_);
  if (size.width <= 0 || size.height <= 0) return;
  // When the rule changed the dragged size, reshape moves the native window and records the size;
  // otherwise only the fields update.
  if (size.width != clientWidth || size.height != clientHeight) {
    reshape(x_, y_, size.width, size.height);
  } else {
    clientWidth_ = size.width;
    clientHeight_ = size.height;
  }
}

void CGameWindow::toggleFullScreen() {
  if (!window_) return;
  if (minimized_) setMinimized(false);
  fullScreen_ = !fullScreen_;
  window_->setFullScreen(fullScreen_);
}

void CGameWindow::setMinimized(bool on) {
  minimized_ = on;
  if (!window_) return;
  if (on) {
    window_->minimize();
  } else {
    window_->restore();
  }
}

}  // namespace velmora
