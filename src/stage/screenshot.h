#pragma once
// Headless screenshots: the game screen as a PNG file.

#include <string>

namespace velmora {

class CScreen;

// Writes the last drawn game screen (the screen area of the back buffer) to a host path as
// PNG; true on failure.
bool saveScreenshot(CScreen& screen, const std::string& path);

}  // namespace velmora
