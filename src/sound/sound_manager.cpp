/*
 * Owns loaded sounds by integer id; each sound pairs a decoder with an output channel, a map of
 * gains multiplied into its volume, and the tweens fading those gains. Fades run through the
 * global tween registry, and their callbacks capture the id and look the sound up at each step.
 * Stopped sounds are collected lazily: each load sweeps every live manager, and removing a sound
 * destroys its object, whose destructor cancels its remaining tweens. While paused, volume changes
 * are stored but not applied until pauseAll(false).
 */
#include "sound/sound_manager.h"

#include <cmath>
#include <set>
#include <vector>

#include "display/tween/tween_registry.h"
#include "display/tween/typed_tween.h"
#include "sound/sound_loaders.h"

namespace velmora {

namespace {

// Every live manager: loading in one collects finished sounds in all of them.
std::set<CSoundManager*>& liveManagers() {
  static std::set<CSoundManager*> managers;
  return managers;
}

// Stops the tween when the registry still has it, then removes the id.
void cancelTween(int id) {
  CTweenRegistry& registry = tweenRegistry();
  if (std::shared_ptr<ITween> tween = registry.find(id)) tween->stop();
  registry.remove(id);
}

}  // namespace

CSoundManager::CSoundObject::CSoundObject(CSoundManager& owner,
                                          std::shared_ptr<ISoundPlayer> output,
                                          std::shared_ptr<ISound> source)
    : manager(owner), channel(std::move(output)), sound(std::move(source)) {}

CSoundManager::CSoundObject::~CSoundObject() {
  // Cancelling here keeps tweens from outliving the sound they adjust.
  for (const auto& [key, tween] : fades) cancelTween(tween);
}

int32_t CSoundManager::CSoundObject::effectiveVolume() const {
  double volume = manager.masterVolume_;
  // Master volume times every gain, rounded once at the end: master 800 with gains 500 and 1000
  // gives 800 × 0.5 × 1.0 = 400.
  for (const auto& [key, gain] : gains) volume = volume * gain / 1000.0;
  return static_cast<int32_t>(std::floor(volume + 0.5));
}

void CSoundManager::CSoundObject::apply() {
  if (manager.paused_ || !channel) return;
  channel->setVolume(effectiveVolume());
}

CSoundManager::CSoundManager(std::shared_ptr<ISoundPlayerFactory> players,
                             std::shared_ptr<CSoundLoaders> loaders)
    : players_(std::move(players)), loaders_(std::move(loaders)) {
  liveManagers().insert(this);
}

CSoundManager::~CSoundManager() {
  // Leaves the live set first, so no other manager's load sweeps this one while it is being
  // destroyed.
  liveManagers().erase(this);
  objects_.clear();
}

CSoundManager::CSoundObject* CSoundManager::find(int32_t id) const {
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : it->second.get();
}

std::shared_ptr<ISoundPlayer> CSoundManager::channel(int32_t id) const {
  CSoundObject* object = find(id);
  return object ? object->channel : nullptr;
}

void CSoundManager::remove(int32_t id) {
  auto it = objects_.find(id);
  if (it == objects_.end()) return;
  // Moved out first: the channel's destruction must not see a half-erased map.
  std::unique_ptr<CSoundObject> object = std::move(it->second);
  objects_.erase(it);
}

void CSoundManager::collectStopped() {
  std::vector<int32_t> stopped;
  // Ids are gathered first because remove erases from the map being walked; a sound without a
  // channel counts as stopped.
  for (const auto& [id, object] : objects_) {
    if (!object->channel || object->channel->getState() == ISoundPlayer::kStopped)
      stopped.push_back(id);
  }
  for (int32_t id : stopped) remove(id);
}

int32_t CSoundManager::load(const std::string& path) {
  // Finished sounds in every manager are freed before anything new is opened.
  for (CSoundManager* manager : liveManagers()) manager->collectStopped();
  if (!loaders_ || !players_) return 0;
  std::shared_ptr<ISound> sound;
  if (loaders_->openFile(sound, path) || !sound) return 0;
  std::shared_ptr<ISoundPlayer> output = players_->create();
  // Each failure returns 0, which never names a sound; an id is used up only once the decoder and
  // the channel are both ready.
  if (!output || output->open(sound, false)) return 0;
  if (nextId_ <= 0) return 0;  // every id has been given out once
  const int32_t id = nextId_++;
  // A sound loaded during a pause starts held, like the others.
  if (paused_) output->setPaused(true);
  objects_[id] = std::make_unique<CSoundObject>(*this, std::move(output), std::move(sound));
  return id;
}

void CSoundManager::cancelFade(CSoundObject& object, int32_t key) {
  auto it = object.fades.find(key);
  if (it == object.fades.end()) return;
  const int tween = it->second;
  // The entry is erased before the tween is cancelled, so fades never names a cancelled tween.
  object.fades.erase(it);
  cancelTween(tween);
}

void CSoundManager::startGainTween(int32_t id, int32_t key, int32_t from, int32_t to, int32_t ms,
                                   bool stopAtEnd) {
  CSoundObject* object = find(id);
  if (object == nullptr) return;
  // Captures the id, not the object: each step looks the sound up and does nothing once it has
  // been removed.
  auto tween = std::make_shared<TTween<int>>(
      [this, id, key](int value) {
        if (CSoundObject* target = find(id)) {
          target->gains[key] = value;
          target->apply();
        }
      },
      from, to, ms);
  tween->setCompletion([this, id, key, stopAtEnd] {
    CSoundObject* target = find(id);
    if (target == nullptr) return;
    target->fades.erase(key);
    // For a fade-out the channel is stopped at the end; the object stays until the next sweep in
    // load.
    if (stopAtEnd && target->channel) target->channel->stop();
  });
  object->fades[key] = tweenRegistry().add(tween);
}

bool CSoundManager::play(int32_t id, int32_t fadeMs, bool loop) {
  CSoundObject* object = find(id);
  if (object == nullptr) return true;
  // A new play replaces any running fade; with fadeMs > 0 the fade gain starts at 0 and tweens to
  // 1000.
  cancelFade(*object, kFadeGain);
  if (fadeMs > 0) {
    object->gains[kFadeGain] = 0;
    object->apply();
    startGainTween(id, kFadeGain, 0, 1000, fadeMs, false);
  } else {
    object->apply();
  }
  return object->channel->play(loop);
}

void CSoundManager::stop(int32_t id, int32_t fadeMs) {
  CSoundObject* object = find(id);
  if (object == nullptr) return;
  cancelFade(*object, kFadeGain);
  if (fadeMs <= 0) {
    // Without a fade the sound is removed at once, and its id no longer resolves.
    remove(id);
    return;
  }
  auto it = object->gains.find(kFadeGain);
  // A fade-out starts from the current fade gain, or 1000 when none was set, e.g. from 500 when
  // halfway through a fade-in.
  const int32_t from = it == object->gains.end() ? 1000 : it->second;
  startGainTween(id, kFadeGain, from, 0, fadeMs, true);
}

void CSoundManager::setGain(int32_t id, int32_t key, int32_t gain, int32_t ms) {
  CSoundObject* object = find(id);
  if (object == nullptr) return;
  cancelFade(*object, key);
  if (ms <= 0) {
    object->gains[key] = gain;
    object->apply();
    return;
  }
  auto it = object->gains.find(key);
  // Same default: a key never set counts as full gain, 1000.
  const int32_t from = it == object->gains.end() ? 1000 : it->second;
  startGainTween(id, key, from, gain, ms, false);
}

void CSoundManager::setPan(int32_t id, int32_t pan, int32_t ms) {
  CSoundObject* object = find(id);
  if (object == nullptr) return;
  cancelFade(*object, kPanFade);
  if (ms <= 0) {
    object->channel->setPan(pan);
    return;
  }
  // Pan fades set the channel's pan directly rather than a gain, but use the fades map under
  // kPanFade so that a new setPan cancels a running pan fade.
  auto tween = std::make_shared<TTween<int>>(
      [this, id](int value) {
        if (CSoundObject* target = find(id)) target->channel->setPan(value);
      },
      object->channel->getPan(), pan, ms);
  tween->setCompletion([this, id] {
    if (CSoundObject* target = find(id)) target->fades.erase(kPanFade);
  });
  object->fades[kPanFade] = tweenRegistry().add(tween);
}

bool CSoundManager::isPlaying(int32_t id) const {
  CSoundObject* object = find(id);
  return object != nullptr && object->channel->getState() != ISoundPlayer::kStopped;
}

int32_t CSoundManager::getGain(int32_t id) const {
  CSoundObject* object = find(id);
  // -1 for an unknown id; only the kTagGain entry is reported, not the fade gain or the master
  // volume.
  if (object == nullptr) return -1;
  auto it = object->gains.find(kTagGain);
  return it == object->gains.end() ? 1000 : it->second;
}

int32_t CSoundManager::getPan(int32_t id) const {
  CSoundObject* object = find(id);
  return object ? object->channel->getPan() : 0;
}

int32_t CSoundManager::getState(int32_t id) const {
  CSoundObject* object = find(id);
  return object ? object->channel->getState() : ISoundPlayer::kStopped;
}

uint32_t CSoundManager::getStartTime(int32_t id) const {
  CSoundObject* object = find(id);
  return object ? object->channel->getStartTime() : 0;
}

void CSoundManager::setFinishHandler(int32_t id, ISoundPlayer::FinishHandler handler) {
  if (CSoundObject* object = find(id)) object->channel->setFinishHandler(std::move(handler));
}

void CSoundManager::clearFinishHandler(int32_t id) {
  if (CSoundObject* object = find(id)) object->channel->clearFinishHandler();
}

void CSoundManager::setMasterVolume(int32_t volume) {
  masterVolume_ = volume;
  for (const auto& [id, object] : objects_) object->apply();
}

void CSoundManager::pauseAll(bool paused) {
  if (paused) {
    paused_ = true;
    // Held, not stopped: each sound resumes where it was.
    for (const auto& [id, object] : objects_) object->channel->setPaused(true);
    return;
  }
  paused_ = false;
  // Unpausing reapplies volumes, because apply skipped every change made while paused.
  for (const auto& [id, object] : objects_) {
    object->channel->setPaused(false);
    object->apply();
  }
}

void CSoundManager::update() {
  // Channels are held: a finish handler may remove sounds while this runs.
  std::vector<std::shared_ptr<ISoundPlayer>> channels;
  channels.reserve(objects_.size());
  for (const auto& [id, object] : objects_) channels.push_back(object->channel);
  for (const auto& channel : channels) channel->update();
}

}  // namespace velmora
