#pragma once
// Sound objects of one kind (music, or effects and voices): each holds an output channel
// and its source, multiplicative gains under integer keys, and the tweens fading them.
// The volume sent to a channel is the master volume times every gain, in key order.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "sound/sound_player.h"

namespace velmora {

class CSoundLoaders;

class CSoundManager {
 public:
  class CSoundObject;

  // Gain keys: the tag's gain, the effect channel's own gain, the fade envelope; the pan
  // tween is kept under its own key in the fades.
  static constexpr int32_t kTagGain = 0;
  static constexpr int32_t kChannelGain = 1;
  static constexpr int32_t kFadeGain = -1;
  static constexpr int32_t kPanFade = -2;

  CSoundManager(std::shared_ptr<ISoundPlayerFactory> players,
                std::shared_ptr<CSoundLoaders> loaders);
  virtual ~CSoundManager();
  CSoundManager(const CSoundManager&) = delete;
  CSoundManager& operator=(const CSoundManager&) = delete;

  // Collects finished sounds of every live manager, then opens the file; 0 on failure.
  int32_t load(const std::string& path);
  // True for an id that is not present.
  bool play(int32_t id, int32_t fadeMs, bool loop);
  // 0 ms removes the sound at once; a fade-out stops its channel at the end.
  void stop(int32_t id, int32_t fadeMs);
  void setGain(int32_t id, int32_t key, int32_t gain, int32_t ms);
  void setPan(int32_t id, int32_t pan, int32_t ms);
  bool isPlaying(int32_t id) const;
  // The tag gain (1000 when never set); −1 for an absent id.
  int32_t getGain(int32_t id) const;
  int32_t getPan(int32_t id) const;
  // The channel's state (0 stopped, 1 once, 2 looped) and start time; 0 when absent.
  int32_t getState(int32_t id) const;
  uint32_t getStartTime(int32_t id) const;
  bool contains(int32_t id) const { return objects_.count(id) != 0; }
  void setFinishHandler(int32_t id, ISoundPlayer::FinishHandler handler);
  void clearFinishHandler(int32_t id);
  void setMasterVolume(int32_t volume);
  int32_t getMasterVolume() const { return masterVolume_; }
  void pauseAll(bool paused);
  bool isPaused() const { return paused_; }
  // Refills every channel's stream; once per frame.
  void update();
  std::size_t size() const { return objects_.size(); }
  // The channel of a sound, for tests and the save records; null when absent.
  std::shared_ptr<ISoundPlayer> channel(int32_t id) const;

 private:
  CSoundObject* find(int32_t id) const;
  void remove(int32_t id);
  void collectStopped();
  void cancelFade(CSoundObject& object, int32_t key);
  void startGainTween(int32_t id, int32_t key, int32_t from, int32_t to, int32_t ms,
                      bool stopAtEnd);

  std::shared_ptr<ISoundPlayerFactory> players_;
  std::shared_ptr<CSoundLoaders> loaders_;
  std::unordered_map<int32_t, std::unique_ptr<CSoundObject>> objects_;
  int32_t nextId_ = 1;
  int32_t masterVolume_ = 1000;
  bool paused_ = false;
};

class CSoundManager::CSoundObject {
 public:
  CSoundObject(CSoundManager& manager, std::shared_ptr<ISoundPlayer> channel,
               std::shared_ptr<ISound> sound);
  virtual ~CSoundObject();

  // Sends master volume × gains to the channel (nothing while the manager is paused).
  void apply();
  int32_t effectiveVolume() const;

  CSoundManager& manager;
  std::shared_ptr<ISoundPlayer> channel;
  std::shared_ptr<ISound> sound;
  std::map<int32_t, int32_t> gains;
  std::map<int32_t, int32_t> fades;
};

}  // namespace velmora
