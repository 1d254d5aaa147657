#include "stage/screenshot.h"

#include "image/png.h"
#include "stage/screen.h"
#include "render/memory_surface.h"

namespace velmora {

bool saveScreenshot(CScreen& screen, const std::string& path) {
  CSurface captured;
  screen.capture(captured);
  if (captured.getWidth() <= 0 || captured.getHeight() <= 0) return true;
  CPng png;
  return png.save(captured, path);
}

}  // namespace velmora
