#pragma once
// Placeholder for the engine's start until the interpreter exists: it only checks that
// the boot scenario can be opened and then shows black frames.

#include <string>

#include "app/run_options.h"

namespace velmora {

class CFileFactory;

namespace platform {
class IPlatform;
class IWindow;
}  // namespace platform

class CBootCheck final {
 public:
  CBootCheck(CFileFactory& files, const RunOptions& options);

  // Opens ini.Boot through the factory. True when it cannot be opened.
  bool init();
  // Frames until the window closes, the frames run out or (headless without a frame
  // count) after the first frame, since the boot scenario has nothing to run yet.
  void run(platform::IPlatform& platform, platform::IWindow& window, int width, int height);

 private:
  void dumpVariables(const std::string& file) const;

  CFileFactory& files_;
  const RunOptions& options_;
};

}  // namespace velmora
