/*
 * Stands in for the engine start. init probes the boot scenario named by the ini.Boot variable
 * through the file factory. run presents black frames at about 60 per second until a quit event or
 * the frame limit. Variable dumps, asked for by event or by the dump option at exit, only create
 * an empty file at a launch-relative path, and screenshots are reported as skipped.
 */
#include "app/boot_check.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

#include "config/dynamic_variables.h"
#include "file/file.h"
#include "platform/platform.h"

namespace velmora {

CBootCheck::CBootCheck(CFileFactory& files, const RunOptions& options)
    : files_(files), options_(options) {}

bool CBootCheck::init() {
  std::shared_ptr<CFile> boot = files_.create();
  // A factory that yields no file also counts as failure; open answers true on failure, so the
  // file is closed only after a successful open.
  if (!boot || boot->open(CDynamicVariables::instance().getString("ini.Boot"))) return true;
  boot->close();
  return false;
}

void CBootCheck::run(platform::IPlatform& platform, platform::IWindow& window, int width,
                     int height) {
  using platform::EventType;
  // An explicit frame count wins, then a headless run stops after one frame, otherwise only
  // UINT64_MAX bounds the loop.
  const uint64_t limit = options_.frames         ? static_cast<uint64_t>(*options_.frames)
                         : platform.isHeadless() ? 1
                                                 : UINT64_MAX;
  std::vector<uint32_t> black;
  platform::IClock& clock = platform.clock();
  const uint32_t start = clock.now();

  for (uint64_t frame = 0; frame < limit; ++frame) {
    platform::Event event;
    bool quit = false;
    while (platform.pollEvent(event)) {
      switch (event.type) {
        case EventType::CloseRequest:
        case EventType::Quit:
          quit = true;
          break;
        case EventType::DumpVariables:
          dumpVariables(options_.launchPath(event.text));
          break;
        case EventType::Screenshot:
          std::cerr << "velmora: screenshot " << options_.launchPath(event.text)
                    << " skipped: the renderer is not available yet\n";
          break;
        default:
          break;
      }
    }
    if (quit) break;
    if (black.empty()) black.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
    window.presentFrame(black.data(), width, height, width);
    // Frame k+1 is due at start + (k+1) * 1000 / 60 ms; the clock wraps, so compare as
    // a signed difference.
    const uint32_t due = start + static_cast<uint32_t>((frame + 1) * 1000 / 60);
    // Example: with start 1000, frame 0 is due at 1016 (1000/60 truncated); if now reads 1010 the
    // wait is 6 ms, and an overrun frame gives a negative wait and no sleep.
    const int32_t wait = static_cast<int32_t>(due - clock.now());
    if (wait > 0) clock.sleep(static_cast<uint32_t>(wait));
    platform.endFrame();
  }
  if (!options_.dumpVariables.empty()) dumpVariables(options_.dumpVariables);
}

void CBootCheck::dumpVariables(const std::string& file) const {
  // No variables exist before the interpreter, so the dump is empty.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) std::cerr << "velmora: cannot write " << file << "\n";
}

}  // namespace velmora
