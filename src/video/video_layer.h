#pragma once
// A decoder that refreshes a layer's surface from a video file, frame by frame on the
// engine's millisecond clock.

#include <cstdint>
#include <functional>
#include <memory>

namespace velmora {

class CFile;
class ISurface;

// The millisecond clock videos follow: the platform's (virtual in headless runs) unless a
// test gives its own.
using VideoClock = std::function<uint32_t()>;
VideoClock platformVideoClock();

class IVideoLayer {
 public:
  using Completion = std::function<void()>;

  virtual ~IVideoLayer() = default;
  // Parses the file, sizes the surface and decodes the first frame. True on failure.
  virtual bool open(std::shared_ptr<CFile> file, std::shared_ptr<ISurface> surface, bool loop) = 0;
  // Advances to the frame due now and writes it into the surface.
  virtual void update() = 0;
  // False after the last frame of a video that does not loop.
  virtual bool isPlaying() const = 0;
  // Lateness in milliseconds tolerated before frames are skipped; negative never skips.
  virtual void setDelayMargin(int32_t milliseconds) = 0;
  // Runs once when a video that does not loop ends.
  virtual void setCompletion(Completion completion) = 0;
};

}  // namespace velmora
