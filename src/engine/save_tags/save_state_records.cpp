// The state file's records that the engine and the save data own, the replay of the
// recorded tags, and stand-ins that step over the records of subsystems not built yet so
// that the objects after them are still read from the right place.
#include <deque>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "display/velmora_layer.h"
#include "engine/layer_tags/layer_tag_state.h"
#include "engine/layer_tags/layer_tree_edit.h"
#include "engine/save_tags/read_present.h"
#include "engine/save_tags/save_data.h"
#include "engine/save_tags/skipped_object.h"
#include "engine/sound_tags/engine_sound.h"
#include "engine/velmora.h"
#include "lua/lua_host.h"
#include "stage/screen.h"
#include "stream/serializer.h"
#include "text/message_layers.h"

namespace velmora {

namespace {

template <typename T>
void putPresent(const std::optional<T>& value, T& target) {
  if (value) target = *value;
}

template <typename T>
CStateRecords::Reader skipKeys(std::vector<int32_t> keys) {
  return [keys = std::move(keys)](CSerializer& serializer) -> CStateRecords::Apply {
    for (const int32_t key : keys) {
      T skipped{};
      serializer.read(skipped, key);
    }
    return {};
  };
}

CStateRecords::Reader readNothing() {
  return [](CSerializer&) -> CStateRecords::Apply { return {}; };
}

using StringObjectMap = std::map<std::string, CSkippedObject>;
using IntObjectMap = std::map<int32_t, CSkippedObject>;

bool isLayerBuildingTag(const std::string& name) {
  return name == "lyc" || name == "anime" || name == "video";
}

// A save file replays only the tags its records can hold: a file that names anything else
// (a jump, a file operation, a call into Lua or a library) was not written by the engine.
bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
  for (const std::string_view candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}
bool isLayerHistoryTag(const std::string& name) {
  return isOneOf(name, {"lyc", "lyprop", "lyedit", "lyevent", "anime", "video"});
}
bool isSoundTag(const std::string& name) {
  return isOneOf(name,
                 {"splay", "sfadein", "sfadeout", "sstop", "sxfade", "sfade", "span", "seplay",
                  "sefadein", "sefadeout", "sestop", "sefade", "sepan", "voice", "/voice"});
}

}  // namespace

bool isReplayedMessageTag(const std::string& name) {
  return isOneOf(name, {"print",  "rt",      "rp",    "fontdefault", "fontinit",   "font",
                        "/font",  "link",    "/link", "linkreset",   "linkenable", "linkdisable",
                        "chgmsg", "/chgmsg", "glyph", "prohibit",    "indent",     "wordparts",
                        "ruby",   "/ruby",   "scein", "sceout",      "scetween",   "writebacklog"});
}

void CSaveData::addEngineRecords() {
  CVelmora& engine = engine_;
  // Auto mode and whether it is allowed.
  records_.add(
      1,
      [&engine](CSerializer& s, bool) {
        s.write(engine.modes().autoMode, 1);
        s.write(engine.modes().autoModeAllowed, 72);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        std::optional<bool> autoMode, allowed;
        readPresent(s, autoMode, 1);
        readPresent(s, allowed, 72);
        return [&engine, autoMode, allowed] {
          putPresent(autoMode, engine.modes().autoMode);
          putPresent(allowed, engine.modes().autoModeAllowed);
        };
      });

  // Skip flags, macro files, the context and the call stack, the right-click routine,
  // the autosave mode and the debug settings.
  struct TCore {
    std::optional<bool> skipAllowed, commandSkip, controlSkip, tracking;
    std::optional<std::vector<std::string>> macroFiles;
    std::optional<CVelmora::CCaret> caret;
    std::optional<std::deque<CVelmora::CCaret>> stack;
    std::optional<bool> rclickEnabled, rclickInside;
    std::optional<std::string> rclickFile;
    std::optional<int32_t> rclickDepth, autosave, debugMode, debugLevel;
  };
  records_.add(
      2,
      [&engine](CSerializer& s, bool) {
        const TModeState& modes = engine.modes();
        s.write(modes.skipAllowed, 2);
        s.write(modes.commandSkip, 73);
        s.write(modes.controlSkip, 74);
        s.write(engine.macroFiles(), 36);
        s.write(engine.alreadyReadTracking(), 71);
        s.write(engine.caret(), 3);
        s.write(engine.callStack(), 4);
        const CVelmora::RightClickRoutine& rclick = engine.rightClick();
        s.write(rclick.enabled, 6);
        s.writeString(rclick.file, 51);
        s.write(rclick.inside, 7);
        s.write(rclick.depth, 8);
        s.write(modes.autosaveMode, 5);
        s.write(static_cast<int32_t>(engine.engineLog().debugMode()), 9);
        s.write(static_cast<int32_t>(engine.engineLog().debugLevel()), 39);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        auto core = std::make_shared<TCore>();
        readPresent(s, core->skipAllowed, 2);
        readPresent(s, core->commandSkip, 73);
        readPresent(s, core->controlSkip, 74);
        readPresent(s, core->macroFiles, 36);
        readPresent(s, core->tracking, 71);
        readPresent(s, core->caret, 3);
        readPresent(s, core->stack, 4);
        readPresent(s, core->rclickEnabled, 6);
        readPresent(s, core->rclickFile, 51);
        readPresent(s, core->rclickInside, 7);
        readPresent(s, core->rclickDepth, 8);
        readPresent(s, core->autosave, 5);
        readPresent(s, core->debugMode, 9);
        readPresent(s, core->debugLevel, 39);
        return [&engine, core] {
          TModeState& modes = engine.modes();
          putPresent(core->skipAllowed, modes.skipAllowed);
          putPresent(core->commandSkip, modes.commandSkip);
          putPresent(core->controlSkip, modes.controlSkip);
          putPresent(core->macroFiles, engine.macroFiles());
          if (core->tracking) engine.setAlreadyReadTracking(*core->tracking);
          putPresent(core->caret, engine.caret());
          if (core->stack) {
            std::deque<CVelmora::CCaret>& stack = engine.mutableCallStack();
            stack = std::move(*core->stack);
            // A damaged file may hold more than the engine ever stacks.
            while (stack.size() > CVelmora::kMaxCallDepth) stack.pop_front();
          }
          CVelmora::RightClickRoutine& rclick = engine.rightClick();
          putPresent(core->rclickEnabled, rclick.enabled);
          putPresent(core->rclickFile, rclick.file);
          putPresent(core->rclickInside, rclick.inside);
          putPresent(core->rclickDepth, rclick.depth);
          putPresent(core->autosave, modes.autosaveMode);
          if (core->debugMode || core->debugLevel) {
            CEngineLog& log = engine.engineLog();
            log.setDebug(core->debugMode.value_or(log.debugMode()),
                         core->debugLevel.value_or(log.debugLevel()));
          }
        };
      });

  records_.add(
      68, [&engine](CSerializer& s, bool) { s.write(engine.modes().skipUnread, 68); },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        std::optional<bool> skipUnread;
        readPresent(s, skipUnread, 68);
        return [&engine, skipUnread] { putPresent(skipUnread, engine.modes().skipUnread); };
      });

  // The Lua hooks: enter-frame, click-wait in and out, save, load, debug-skip out.
  records_.add(
      34,
      [&engine](CSerializer& s, bool) {
        const TLuaHookNames& hooks = engine.lua().hookNames();
        s.writeString(hooks.enterFrame, 34);
        s.writeString(hooks.clickWaitIn, 38);
        s.writeString(hooks.clickWaitOut, 50);
        s.writeString(hooks.save, 69);
        s.writeString(hooks.load, 70);
        s.writeString(hooks.debugSkipOut, 80);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        TLuaHookNames hooks;
        s.readString(hooks.enterFrame, 34);
        s.readString(hooks.clickWaitIn, 38);
        s.readString(hooks.clickWaitOut, 50);
        s.readString(hooks.save, 69);
        s.readString(hooks.load, 70);
        s.readString(hooks.debugSkipOut, 80);
        return [&engine, hooks] { engine.lua().hookNames() = hooks; };
      });

  // The layer tag history.
  records_.add(
      26,
      [&engine](CSerializer& s, bool) { s.write(engine.layerTagState().history.getHistory(), 26); },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        auto history = std::make_shared<CLayerTagHistory::HistoryMap>();
        if (s.read(*history, 26)) return {};
        return [&engine, history] {
          CLayerTagHistory& target = engine.layerTagState().history;
          target.clear();
          for (const auto& [path, tags] : *history) {
            for (const CScriptBlock& tag : tags) target.append(path, tag);
          }
        };
      });

  // The variable store (game variables and local frames).
  records_.add(
      30, [&engine](CSerializer& s, bool) { s.write(engine.variables(), 30); },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        auto staged = std::make_shared<CVelmoraVariables>();
        staged->setQuotes(engine.variables().quotes());
        if (s.read(*staged, 30)) return {};
        return [&engine, staged] {
          // The store reads itself; handing it its own bytes keeps frames and quotes whole.
          CSerializer copy;
          staged->serialize(copy);
          std::shared_ptr<CMemory> bytes = copy.finish();
          CSerializer reader;
          reader.beginRead(0, bytes);
          engine.variables().deserialize(reader);
        };
      });
}

void CSaveData::addRecordRecords() {
  // The backlog recorder's page: recorded tags, page-start fonts, prohibit and indent.
  struct TPage {
    std::optional<std::map<std::string, TagRecords>> tags;
    std::optional<std::map<std::string, std::list<CFontProperty>>> fonts;
    std::optional<std::map<std::string, CScriptBlock>> prohibit, pendingProhibit, indent,
        pendingIndent;
  };
  records_.add(
      24,
      [this](CSerializer& s, bool) {
        // The pages being written are the message layers' records.
        std::map<std::string, TagRecords> tags;
        std::map<std::string, std::list<CFontProperty>> fonts;
        CMessageLayers& layers = engine_.messageLayers();
        for (const auto& [name, entry] : layers.getLayers()) {
          const CMessageLayers::TPageRecord* record = layers.findPageRecord(name);
          if (record == nullptr) continue;
          tags[name] = record->tags;
          fonts[name].assign(record->pageStartFonts.begin(), record->pageStartFonts.end());
        }
        s.write(tags, 24);
        s.write(fonts, 25);
        s.write(pageProhibit_, 66);
        s.write(pendingProhibit_, 67);
        s.write(pageIndent_, 75);
        s.write(pendingIndent_, 76);
      },
      [this](CSerializer& s) -> CStateRecords::Apply {
        auto page = std::make_shared<TPage>();
        readPresent(s, page->tags, 24);
        readPresent(s, page->fonts, 25);
        readPresent(s, page->prohibit, 66);
        readPresent(s, page->pendingProhibit, 67);
        readPresent(s, page->indent, 75);
        readPresent(s, page->pendingIndent, 76);
        return [this, page] {
          putPresent(page->tags, recordedTags_);
          putPresent(page->fonts, pageStartFonts_);
          // The replay runs these pages again without recording them: the record of each
          // layer starts where the saved one was.
          CMessageLayers& layers = engine_.messageLayers();
          for (const auto& [name, tags] : recordedTags_) layers.pageRecord(name).tags = tags;
          for (const auto& [name, fonts] : pageStartFonts_) {
            layers.pageRecord(name).pageStartFonts.assign(fonts.begin(), fonts.end());
          }
          putPresent(page->prohibit, pageProhibit_);
          putPresent(page->pendingProhibit, pendingProhibit_);
          putPresent(page->indent, pageIndent_);
          putPresent(page->pendingIndent, pendingIndent_);
        };
      });

  // The sounds to start again: effects per channel, then the music when there is one. The
  // engine's sound keeps these records; init empties them.
  CVelmora& engine = engine_;
  records_.add(
      53,
      [&engine](CSerializer& s, bool) {
        const CEngineSound::TRecords& sounds = engine.sound().records();
        s.write(sounds.effects, 53);
        s.write(sounds.musicFlag, 28);
        if (sounds.musicFlag) s.write(sounds.music, 29);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        std::optional<std::map<std::string, CScriptBlock>> effects;
        std::optional<bool> flag;
        readPresent(s, effects, 53);
        readPresent(s, flag, 28);
        std::optional<CScriptBlock> music;
        // Written only with the flag; asking for it otherwise would enter the next object.
        if (flag.value_or(false)) readPresent(s, music, 29);
        return [&engine, effects, flag, music] {
          CEngineSound::TRecords& sounds = engine.sound().records();
          putPresent(effects, sounds.effects);
          putPresent(flag, sounds.musicFlag);
          putPresent(music, sounds.music);
        };
      });
}

void CSaveData::addPlaceholderRecords() {
  // Records of the auto indicators, event handlers and backlog belong to those subsystems,
  // which replace these entries. Until then nothing is written for them,
  // and a file that has them is stepped over object by object.
  records_.add(19, {}, skipKeys<StringObjectMap>({19}));
  records_.add(57, {}, readNothing());
  records_.add(81, {}, readNothing());
  records_.add(15, {}, readNothing());
  records_.add(62, {}, readNothing());
  records_.add(79, {}, readNothing());
  records_.add(56, {}, skipKeys<IntObjectMap>({56, 78}));
  records_.add(40, {}, skipKeys<CSkippedObject>({40, 41, 42, 43, 44, 45, 46, 47, 48, 49}));
  records_.add(83, {}, [](CSerializer& s) -> CStateRecords::Apply {
    IntObjectMap buttons;
    s.read(buttons, 83);
    CSkippedObject skipped;
    s.read(skipped, 77);
    s.read(skipped, 33);
    return {};
  });
  records_.add(31, {}, skipKeys<CSkippedObject>({31}));
}

void CSaveData::addReplaySteps() {
  CVelmora& engine = engine_;
  // Layers: everything that creates a layer first, then what changes them.
  records_.setReplayStep(kReplayLayers, [&engine] {
    const auto& history = engine.layerTagState().history.getHistory();
    for (const bool building : {true, false}) {
      for (const auto& [path, tags] : history) {
        for (const CScriptBlock& tag : tags) {
          if (isLayerHistoryTag(tag.name) && isLayerBuildingTag(tag.name) == building) {
            engine.execute(tag, true);
          }
        }
      }
    }
  });
  records_.setReplayStep(kReplaySounds, [&engine] {
    // Copied first: the replayed tags act on the channels these records describe.
    const CEngineSound::TRecords sounds = engine.sound().records();
    if (sounds.musicFlag && isSoundTag(sounds.music.name)) engine.execute(sounds.music, true);
    for (const auto& [channel, tag] : sounds.effects) {
      if (isSoundTag(tag.name)) engine.execute(tag, true);
    }
  });
}

void CSaveData::resetLayerTree() {
  const std::shared_ptr<CVelmoraLayer>& root = engine_.screen().getRootLayer();
  if (!root) return;
  std::vector<std::string> names;
  for (const auto* children : {&root->getForeChildren(), &root->getBackChildren()}) {
    for (const auto& [name, child] : *children) names.push_back(name);
  }
  for (const std::string& name : names) deleteLayer(*root, name, nullptr, true);
}

}  // namespace velmora
