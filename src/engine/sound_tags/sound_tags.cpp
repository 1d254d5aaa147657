/*
 * Registers the sound tags, each routed to a CSoundTags method that drives the music or effects
 * manager of CEngineSound and, unless replaying, updates its records so a loaded save can restart
 * looping sounds. Music keeps two ids: a cross-fade moves the current one to previous and fades it
 * out while the new one plays. Effects are keyed by the tag's channel id, and a new play on a
 * channel stops its old sound first. It also adds the get_sound_info variable operation, gives the
 * waits their sound queries, and hooks per-frame refill, volume push and reset into the engine.
 */
#include "engine/sound_tags/sound_tags.h"

#include <string>

#include "engine/layer_tags/layer_tag_messages.h"
#include "engine/layer_tags/layer_tag_params.h"
#include "engine/sound_tags/engine_sound.h"
#include "engine/tag_param.h"
#include "engine/text_tags/text_tag_support.h"
#include "engine/velmora.h"
#include "platform/platform.h"
#include "variables/var_operations.h"

namespace velmora {

namespace {

bool has(const CScriptBlock& tag, const char* key) { return tag.params.count(key) != 0; }
int32_t number(const CScriptBlock& tag, const char* key) { return paramInt(tagParam(tag, key)); }
// A loop flag: present and not "0", or `absent` when the tag leaves it out.
bool loopFlag(const CScriptBlock& tag, bool absent) {
  // "loop=0" is false and any other value, even empty, is true; splay passes true as the default,
  // seplay false.
  return has(tag, "loop") ? tagParam(tag, "loop") != "0" : absent;
}

class CSoundTags final {
 public:
  CSoundTags(CVelmora& engine, CEngineSound& sound) : engine_(engine), sound_(sound) {}

  void playMusic(const CScriptBlock& tag, bool replaying) {
    const bool loop = loopFlag(tag, true);
    // While debug skipping nothing is stopped, loaded or played, yet the tag is still recorded so
    // a save made then restarts it.
    if (!engine_.debugSkipping()) {
      CSoundManager& music = sound_.music();
      // Both the current and the fading music stop at once; after a plain play nothing is left
      // fading, hence previous becomes 0.
      music.stop(sound_.musicId(), 0);
      music.stop(sound_.previousMusicId(), 0);
      sound_.musicId() = music.load(tagParam(tag, "file"));
      sound_.previousMusicId() = 0;
      // A missing file returns before recording, so the records keep the earlier music.
      if (!startMusic(tag, loop)) return;
    }
    recordMusic(tag, loop, replaying);
  }

  void crossFade(const CScriptBlock& tag, bool replaying) {
    const bool loop = loopFlag(tag, true);
    if (!engine_.debugSkipping()) {
      CSoundManager& music = sound_.music();
      // An older fade ends now; the current music then becomes previous and fades out over "time"
      // while the new one starts.
      music.stop(sound_.previousMusicId(), 0);
      sound_.previousMusicId() = sound_.musicId();
      sound_.musicId() = music.load(tagParam(tag, "file"));
      music.stop(sound_.previousMusicId(), number(tag, "time"));
      if (!startMusic(tag, loop)) return;
    }
    recordMusic(tag, loop, replaying);
  }

  void stopMusic(const CScriptBlock& tag, bool replaying) {
    sound_.music().stop(sound_.musicId(), number(tag, "time"));
    // Only the flag is cleared; the old music tag stays but the replay step runs it only when the
    // flag is set.
    if (!replaying) sound_.records().musicFlag = false;
  }

  void fadeMusic(const CScriptBlock& tag, bool replaying) {
    // A missing gain means "0", and the value is written into the recorded music tag so a replay
    // starts at the faded gain.
    const std::string gain = has(tag, "gain") ? tagParam(tag, "gain") : "0";
    sound_.music().setGain(sound_.musicId(), CSoundManager::kTagGain, paramInt(gain),
                           number(tag, "time"));
    if (!replaying) sound_.records().music.params["gain"] = gain;
  }

  void panMusic(const CScriptBlock& tag, bool replaying) {
    const std::string pan = has(tag, "pan") ? tagParam(tag, "pan") : "0";
    sound_.music().setPan(sound_.musicId(), paramInt(pan), number(tag, "time"));
    if (!replaying) sound_.records().music.params["pan"] = pan;
  }

  void playEffect(const CScriptBlock& tag, bool replaying) {
    const std::string channel = tagParam(tag, "id");
    const bool loop = loopFlag(tag, false);
    if (!engine_.debugSkipping()) {
      CSoundManager& effects = sound_.effects();
      auto& channels = sound_.channels();
      // The channel's old sound stops even when the new one is skippable and gets dropped below.
      if (auto it = channels.find(channel); it != channels.end()) effects.stop(it->second, 0);
      // Skippable effects are neither played nor recorded while skipping.
      if (number(tag, "skippable") != 0 && engine_.isSkipping()) return;
      const int32_t id = effects.load(tagParam(tag, "file"));
      // Load returns 0 on failure; the channel map then keeps its old id, whose sound was just
      // stopped.
      if (id == 0) {
        engine_.logTagMessage(1, tag, kFileNotLoadedMessage);
        return;
      }
      channels[channel] = id;
      if (has(tag, "gain")) effects.setGain(id, CSoundManager::kTagGain, number(tag, "gain"), 0);
      if (has(tag, "pan")) effects.setPan(id, number(tag, "pan"), 0);
      // The channel gain uses its own slot, kChannelGain, on top of the tag gain in kTagGain.
      const std::string gainVariable = "s.segain." + channel;
      if (engine_.variables().find(gainVariable) != nullptr)
        effects.setGain(id, CSoundManager::kChannelGain, engine_.variables().getInt(gainVariable),
                        0);
      effects.play(id, number(tag, "time"), loop);
    }
    // A one-shot effect leaves an empty tag rather than erasing the channel, so changeEffect skips
    // it and the replay step finds no sound tag name.
    if (!replaying) sound_.records().effects[channel] = loop ? tag : CScriptBlock();
  }

  void stopEffect(const CScriptBlock& tag, bool replaying) {
    const std::string channel = tagParam(tag, "id");
    auto& channels = sound_.channels();
    if (auto it = channels.find(channel); it != channels.end())
      sound_.effects().stop(it->second, number(tag, "time"));
    // Stopping always drops the channel's record, even when the channel never played.
    if (!replaying) sound_.records().effects.erase(channel);
  }

  // sefade (gain) and sepan (pan) on a channel that has played.
  void changeEffect(const CScriptBlock& tag, bool replaying, const char* key) {
    const std::string channel = tagParam(tag, "id");
    auto& channels = sound_.channels();
    auto it = channels.find(channel);
    // A channel that never played changes nothing, not even its record.
    if (it == channels.end()) return;
    const std::string value = has(tag, key) ? tagParam(tag, key) : "0";
    // The key names both the tag parameter and the record parameter, and picks gain over pan.
    if (std::string(key) == "gain") {
      sound_.effects().setGain(it->second, CSoundManager::kTagGain, paramInt(value),
                               number(tag, "time"));
    } else {
      sound_.effects().setPan(it->second, paramInt(value), number(tag, "time"));
    }
    if (replaying) return;
    auto& records = sound_.records().effects;
    // Only a looping effect's record, whose tag has a name, takes the new value.
    if (auto record = records.find(channel);
        record != records.end() && !record->second.name.empty())
      record->second.params[key] = value;
  }

 private:
  // Gain, pan and play of the music just loaded; false after reporting a missing file.
  bool startMusic(const CScriptBlock& tag, bool loop) {
    CSoundManager& music = sound_.music();
    const int32_t id = sound_.musicId();
    // Load gave 0: the music file could not be loaded.
    if (id == 0) {
      engine_.logTagMessage(1, tag, kFileNotLoadedMessage);
      return false;
    }
    if (has(tag, "gain")) music.setGain(id, CSoundManager::kTagGain, number(tag, "gain"), 0);
    if (has(tag, "pan")) music.setPan(id, number(tag, "pan"), 0);
    music.play(id, number(tag, "time"), loop);
    return true;
  }

  void recordMusic(const CScriptBlock& tag, bool loop, bool replaying) {
    if (replaying) return;
    CEngineSound::TRecords& records = sound_.records();
    // Non-looping music only clears the flag, leaving the earlier music tag in the records.
    records.musicFlag = loop;
    if (loop) records.music = tag;
  }

  CVelmora& engine_;
  CEngineSound& sound_;
};

void registerSoundInfoOperation(CVelmora& engine, CEngineSound& sound) {
  engine.varOperations().add(
      "get_sound_info", [&sound](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
        const std::string& name = args.get("name");
        // Three variables per sound under a prefix: for name "snd", music gives snd.playing,
        // snd.gain and snd.pan, and the first channel in name order gives snd.0.id, snd.0.playing
        // and so on.
        auto describe = [&vars](const std::string& prefix, CSoundManager& manager, int32_t id) {
          vars.setInt(prefix + ".playing", manager.isPlaying(id) ? 1 : 0);
          vars.setInt(prefix + ".gain", manager.getGain(id));
          vars.setInt(prefix + ".pan", manager.getPan(id));
        };
        if (args.has("id")) {
          auto it = sound.channels().find(args.get("id"));
          // An unknown id sets only .playing to 0; gain and pan variables keep whatever they held.
          if (it == sound.channels().end()) {
            vars.setInt(name + ".playing", 0);
          } else {
            describe(name, sound.effects(), it->second);
          }
          return false;
        }
        describe(name, sound.music(), sound.musicId());
        vars.setInt(name + ".size", static_cast<int32_t>(sound.channels().size()));
        int32_t index = 0;
        for (const auto& [channel, id] : sound.channels()) {
          const std::string prefix = name + "." + std::to_string(index++);
          vars.setString(prefix + ".id", channel);
          describe(prefix, sound.effects(), id);
        }
        return false;
      });
}

}  // namespace

std::unique_ptr<CEngineSound> registerSoundTags(CVelmora& engine) {
  // The platform clock when one is running, else the engine's frame time.
  CSoundPlayer::Clock clock = [&engine]() -> uint32_t {
    return platform::hasCurrent() ? platform::current().clock().now() : engine.frameTime();
  };
  auto sound = std::make_unique<CEngineSound>(engine.fileFactory(), clock, nullptr);
  // A headless run records from its first frame, so its output starts with the game.
  if (platform::hasCurrent() && platform::current().isHeadless()) sound->mixer()->start();
  CEngineSound& state = *sound;
  // Shared by every registered lambda, so all tags act on one CSoundTags, which holds references
  // to the engine and this sound.
  auto tags = std::make_shared<CSoundTags>(engine, state);
  using Member = void (CSoundTags::*)(const CScriptBlock&, bool);
  // Several names map to one method: sfadein plays like splay and sfadeout stops like sstop, the
  // fade coming from their "time" parameter.
  const std::pair<const char*, Member> table[] = {
      {"splay", &CSoundTags::playMusic},     {"sfadein", &CSoundTags::playMusic},
      {"sfadeout", &CSoundTags::stopMusic},  {"sstop", &CSoundTags::stopMusic},
      {"sxfade", &CSoundTags::crossFade},    {"sfade", &CSoundTags::fadeMusic},
      {"span", &CSoundTags::panMusic},       {"seplay", &CSoundTags::playEffect},
      {"sefadein", &CSoundTags::playEffect}, {"sefadeout", &CSoundTags::stopEffect},
      {"sestop", &CSoundTags::stopEffect},
  };
  for (const auto& [name, member] : table) {
    engine.registerTag(name, [tags, member](const CScriptBlock& tag, bool replaying) {
      ((*tags).*member)(tag, replaying);
    });
  }
  engine.registerTag("sefade", [tags](const CScriptBlock& tag, bool replaying) {
    tags->changeEffect(tag, replaying, "gain");
  });
  engine.registerTag("sepan", [tags](const CScriptBlock& tag, bool replaying) {
    tags->changeEffect(tag, replaying, "pan");
  });
  // A voice plays like an effect and is kept with the page's tags for the backlog.
  engine.registerTag("voice", [tags, &engine](const CScriptBlock& tag, bool replaying) {
    // Replayed voices do nothing; a live one plays as a non-replayed effect, so it rewrites its
    // channel's record as seplay does.
    if (replaying) return;
    tags->playEffect(tag, false);
    recordTextTag(engine, tag, false);
  });
  engine.registerTag("/voice", [&engine](const CScriptBlock& tag, bool replaying) {
    recordTextTag(engine, tag, replaying);
  });
  // Finish handlers of a channel's sound, or of the music without an id.
  engine.registerTag("setonsoundfinish", [&engine, &state](const CScriptBlock& tag, bool) {
    const std::string channel = tagParam(tag, "id");
    // The channel string lives only for this call; without an id the pointer is null and the
    // handler goes to the music.
    state.setFinishHandler(has(tag, "id") ? &channel : nullptr,
                           engine.eventCallable(0, true, engine.handlerRecord(tag)));
  });
  engine.registerTag("delonsoundfinish", [&state](const CScriptBlock& tag, bool) {
    const std::string channel = tagParam(tag, "id");
    // A null handler removes the one set by setonsoundfinish.
    state.setFinishHandler(has(tag, "id") ? &channel : nullptr, nullptr);
  });
  registerSoundInfoOperation(engine, state);
  // The waits ask the effect channels through it.
  engine.setSoundQueries(&state);

  // Each frame the managers refill, then the volume variables are pushed, so a change to s.bgmvol
  // reaches the music in the same frame.
  engine.hooks().addUpdateStep([&engine, &state](uint32_t) {
    state.update();
    state.pushVolumes(engine.variables());
    return false;
  });
  // An engine reset rebuilds the managers and empties channels and records.
  engine.hooks().addResetStep([&state](bool) { state.reset(); });
  return sound;
}

}  // namespace velmora
