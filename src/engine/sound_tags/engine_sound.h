#pragma once
// The engine's sound: the mixer and its output, the loader chain, the music and effect
// managers, the current and fading music, the effect channels by name and the records of
// looping sounds that save files restart. Also what waits and handlers ask of channels.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/wait_tags/sound_queries.h"
#include "script/script_block.h"
#include "sound/mixer.h"
#include "sound/sound_manager.h"

namespace velmora {

class CFileFactory;
class CSoundLoaders;
class CSoundPlayerFactory;
class CVelmoraVariables;

class CEngineSound final : public ISoundQueries {
 public:
  // Looping music and effects as their last tags, re-run with replaying after a load.
  struct TRecords {
    bool musicFlag = false;
    CScriptBlock music;
    std::map<std::string, CScriptBlock> effects;
  };

  CEngineSound(std::shared_ptr<CFileFactory> files, CSoundPlayer::Clock clock,
               std::shared_ptr<CMixer> mixer);
  ~CEngineSound() override;

  // New managers, no music, no channels, no records (init and reset).
  void reset();
  // Every channel's refill; once per frame.
  void update();
  // Master volumes from "s.bgmvol" and "s.sevol", channel gains from "s.segain.<name>".
  void pushVolumes(CVelmoraVariables& vars);
  // Avoid mode holds every sound where it is.
  void pauseAll(bool paused);

  CSoundManager& music() { return *music_; }
  CSoundManager& effects() { return *effects_; }
  const std::shared_ptr<CMixer>& mixer() const { return mixer_; }
  int32_t& musicId() { return musicId_; }
  int32_t& previousMusicId() { return previousMusicId_; }
  std::map<std::string, int32_t>& channels() { return channels_; }
  TRecords& records() { return records_; }

  // --- what waits and event handlers ask ---
  // True when no such effect channel exists; else `soundId` is its sound.
  bool findChannel(const std::string& channel, uint32_t& soundId) override;
  // The start time of the channel's sound; 0 without one.
  uint32_t startTime(const std::string& channel) override;
  // 0 stopped or gone, 1 playing once, 2 looping.
  int soundState(uint32_t soundId) override;
  int channelState(const std::string& channel) override;
  // The finish handler of a channel's sound, or of the current music when `channel` is
  // null; nothing for a channel that does not exist.
  void setFinishHandler(const std::string* channel, ISoundPlayer::FinishHandler handler);

 private:
  std::shared_ptr<CMixer> mixer_;
  std::shared_ptr<CSoundPlayerFactory> players_;
  std::shared_ptr<CSoundLoaders> loaders_;
  std::unique_ptr<CSoundManager> music_;
  std::unique_ptr<CSoundManager> effects_;
  int32_t musicId_ = 0;
  int32_t previousMusicId_ = 0;
  std::map<std::string, int32_t> channels_;
  TRecords records_;
};

}  // namespace velmora
