#pragma once
// The video tag without an id: a movie over the whole game screen, above everything else,
// while the interpreter waits in the video state. Input ends it as the skip mode allows.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "video/movie_player.h"

namespace velmora {

class CFile;
class CMixer;
class CMovieSound;
class CScreen;
class ILayer;
class ISurface;

class CFullScreenVideo final {
 public:
  // Skip modes: 0 input never ends the movie; 1 the click role (0) or a skip mode does;
  // 2 the right-click role (1) does.
  enum Skip : int32_t { kSkipNever = 0, kSkipByClick = 1, kSkipByRightClick = 2 };

  explicit CFullScreenVideo(CScreen& screen);
  ~CFullScreenVideo();

  // Opens the movie and puts it on screen at the volume (hundredths of a decibel); the
  // first frame shows from `now`. True on failure (nothing is shown).
  bool start(std::shared_ptr<CFile> file, int32_t hundredthsDb, int32_t skip, uint32_t now);
  // Shows the frame due at `now`.
  void update(uint32_t now);
  bool isPlaying() const { return player_ != nullptr && !player_->finished(); }
  // Takes the movie off the screen.
  void stop();
  int32_t skip() const { return skip_; }
  // Whether a press of the click role, of the right-click role, or a running skip mode
  // ends the movie under its skip mode.
  bool endsBy(bool click, bool rightClick, bool skipping) const;
  // The mixer the sound plays through, asked at each start; without one the sound is not
  // decoded.
  void setMixerSource(std::function<std::shared_ptr<CMixer>()> source) {
    mixerSource_ = std::move(source);
  }
  // The movie's sound, while one plays with sound.
  const CMovieSound* sound() const { return sound_.get(); }
  const std::shared_ptr<ISurface>& surface() const { return surface_; }

 private:
  CScreen& screen_;
  std::unique_ptr<CMoviePlayer> player_;
  std::shared_ptr<ISurface> surface_;
  std::shared_ptr<ILayer> layer_;
  std::function<std::shared_ptr<CMixer>()> mixerSource_;
  std::unique_ptr<CMovieSound> sound_;
  int32_t skip_ = kSkipByClick;
};

}  // namespace velmora
