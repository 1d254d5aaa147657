/*
 * Holds the mixer, the music and effect sound managers built on one player factory and loader
 * chain, the current and previous music ids, the named effect channels and the looping-sound
 * records. The constructor ends in reset, which the engine's reset step also calls, so managers,
 * ids, channels and records are always rebuilt together. Each frame, update refills both managers
 * and pushVolumes applies master volumes and per-channel gains from variables. The query methods
 * look a channel up by name and answer from the effects manager, with an unknown channel giving 0,
 * or true from findChannel.
 */
#include "engine/sound_tags/engine_sound.h"

#include "sound/sound_loaders.h"
#include "sound/sound_player.h"
#include "variables/velmora_variables.h"

namespace velmora {

namespace {
// Prefix of the per-channel gain variables: channel "rain" reads "s.segain.rain".
constexpr const char* kChannelGainPrefix = "s.segain.";
}  // namespace

CEngineSound::CEngineSound(std::shared_ptr<CFileFactory> files, CSoundPlayer::Clock clock,
                           std::shared_ptr<CMixer> mixer)
    : mixer_(mixer ? std::move(mixer) : std::make_shared<CMixer>()),
      players_(std::make_shared<CSoundPlayerFactory>(mixer_, std::move(clock))),
      loaders_(CSoundLoaders::makeDefault(std::move(files))) {
  reset();
}

CEngineSound::~CEngineSound() {
  // Managers first: their sounds leave the mixer before it goes.
  effects_.reset();
  music_.reset();
}

void CEngineSound::reset() {
  // The old managers go before the new ones are made, effects first as in the destructor.
  effects_.reset();
  music_.reset();
  music_ = std::make_unique<CSoundManager>(players_, loaders_);
  effects_ = std::make_unique<CSoundManager>(players_, loaders_);
  musicId_ = 0;
  previousMusicId_ = 0;
  channels_.clear();
  records_ = TRecords();
}

void CEngineSound::update() {
  music_->update();
  effects_->update();
}

void CEngineSound::pushVolumes(CVelmoraVariables& vars) {
  music_->setMasterVolume(vars.getInt("s.bgmvol"));
  effects_->setMasterVolume(vars.getInt("s.sevol"));
  for (const auto& [name, id] : channels_) {
    // Only a channel whose sound is still playing gets a gain, and a missing variable leaves that
    // channel's gain as it is.
    if (!effects_->isPlaying(id)) continue;
    const std::string variable = kChannelGainPrefix + name;
    if (vars.find(variable) != nullptr)
      effects_->setGain(id, CSoundManager::kChannelGain, vars.getInt(variable), 0);
  }
}

void CEngineSound::pauseAll(bool paused) {
  music_->pauseAll(paused);
  effects_->pauseAll(paused);
}

bool CEngineSound::findChannel(const std::string& channel, uint32_t& soundId) {
  auto it = channels_.find(channel);
  // The result is inverted: true means no such channel, and soundId is then left unchanged.
  if (it == channels_.end()) return true;
  soundId = static_cast<uint32_t>(it->second);
  return false;
}

uint32_t CEngineSound::startTime(const std::string& channel) {
  auto it = channels_.find(channel);
  return it == channels_.end() ? 0 : effects_->getStartTime(it->second);
}

int CEngineSound::soundState(uint32_t soundId) {
  return effects_->getState(static_cast<int32_t>(soundId));
}

int CEngineSound::channelState(const std::string& channel) {
  auto it = channels_.find(channel);
  return it == channels_.end() ? 0 : effects_->getState(it->second);
}

void CEngineSound::setFinishHandler(const std::string* channel,
                                    ISoundPlayer::FinishHandler handler) {
  if (channel == nullptr) {
    // A null channel targets the current music id as it stands, including 0 when no music was
    // loaded.
    music_->setFinishHandler(musicId_, std::move(handler));
    return;
  }
  auto it = channels_.find(*channel);
  if (it != channels_.end()) effects_->setFinishHandler(it->second, std::move(handler));
}

}  // namespace velmora
