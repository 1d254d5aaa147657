#include "app/game_application.h"

#include "platform/platform.h"

namespace velmora {

CGameApplication::CGameApplication(platform::IPlatform& platform)
    : platform_(platform), fps_(platform.clock()) {}

// Windows runs a modal loop while the window is moved or sized and needs a worker
// thread to keep frames going; SDL's event pump does not block during moves on
// Linux/X11, so the frames simply continue here on the main thread.
int CGameApplication::run() {
  for (;;) {
    platform::Event event;
    while (!quit_ && platform_.pollEvent(event)) handleEvent(event);
    if (quit_ || frameLimitReached()) return 0;
    fps_.step();
    updateFrame();
    // The headless clock is frame-exact, so a headless run draws every frame it runs.
    if (!fps_.skipDraw() || platform_.isHeadless()) drawFrame();
    frameEnded();
    platform_.endFrame();
    ++frames_;
  }
}

}  // namespace velmora
