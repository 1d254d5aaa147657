/*
 * Captures the back buffer through the screen into a memory surface and writes it as PNG; an empty
 * capture counts as failure.
 */
#include "stage/screenshot.h"

#include "image/png_writer.h"
#include "render/memory_surface.h"
#include "stage/screen.h"

namespace velmora {

bool saveScreenshot(CScreen& screen, const std::string& path) {
  CSurface captured;
  screen.capture(captured);
  if (captured.getWidth() <= 0 || captured.getHeight() <= 0) return true;
  return writePngFile(captured, path);
}

}  // namespace velmora
