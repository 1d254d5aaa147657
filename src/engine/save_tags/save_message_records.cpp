// The state file's records of the message layers and the key configuration, and the replay
// that selects each message layer before its page is run again.
#include <memory>
#include <optional>

#include "display/velmora_layer.h"
#include "engine/backlog_tags/icon_info.h"
#include "engine/save_tags/save_data.h"
#include "engine/velmora.h"
#include "input/velmora_key_config.h"
#include "save/tween_info_serializer.h"
#include "stage/screen.h"
#include "stream/serializer.h"
#include "text/message_layers.h"

namespace velmora {

namespace {

using TweenHolders = std::map<std::string, std::vector<std::any>>;

// The four scetween lists of every layer, in the order of their keys.
constexpr int32_t kTweenKeys[] = {13, 14, 59, 60};

// Maps a record key to one of a layer's four lists: 13 in, 14 out, 59 show, and 60 or any other
// key gives hide.
TextTweenList& tweenList(CMessageLayers::TTweenLists& lists, int32_t key) {
  switch (key) {
    case 13:
      return lists.in;
    case 14:
      return lists.out;
    case 59:
      return lists.show;
    default:
      return lists.hide;
  }
}

}  // namespace

void CSaveData::addMessageRecords() {
  CVelmora& engine = engine_;
  // The current layer's name and the names chgmsg stacked.
  struct TNames {
    std::optional<std::string> current;
    std::optional<std::vector<std::string>> stack;
  };
  // Key 11 holds the current layer's name and key 12 the chgmsg stack. Each is applied only when
  // the file had it; a missing one leaves that part unchanged.
  records_.add(
      11,
      [&engine](CSerializer& s, bool) {
        CMessageLayers& layers = engine.messageLayers();
        s.writeString(layers.currentName(), 11);
        s.write(layers.nameStack(), 12);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        // The read values sit in a shared object captured by the returned step, so reading stays
        // apart from applying, as deserializeState needs.
        auto names = std::make_shared<TNames>();
        std::string current;
        if (!s.readString(current, 11)) names->current = std::move(current);
        std::vector<std::string> stack;
        if (!s.read(stack, 12)) names->stack = std::move(stack);
        return [&engine, names] {
          CMessageLayers& layers = engine.messageLayers();
          if (names->current) layers.setCurrentName(*names->current);
          if (names->stack) layers.nameStack() = *names->stack;
        };
      });

  records_.add(
      63,
      [&engine](CSerializer& s, bool) { s.write(engine.messageLayers().defaultProperty(), 63); },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        auto property = std::make_shared<CFontProperty>();
        // An unreadable property gives an empty step, and the running default property stays.
        if (s.read(*property, 63)) return {};
        return [&engine, property] { engine.messageLayers().defaultProperty() = *property; };
      });

  // The text animations of every layer; each key holds one of its four lists.
  records_.add(
      13,
      [&engine](CSerializer& s, bool) {
        CMessageLayers& layers = engine.messageLayers();
        std::vector<std::string> names;
        // Names are collected once for all four keys. Only non-empty lists are written, so a layer
        // with an empty show list is absent from key 59's map.
        for (const auto& [name, entry] : layers.getLayers()) names.push_back(name);
        for (const int32_t key : kTweenKeys) {
          TweenHolders holders;
          for (const std::string& name : names) {
            const TextTweenList& list = tweenList(layers.tweenLists(name), key);
            if (!list.empty()) holders[name] = holdersOf(list);
          }
          s.write(holders, key);
        }
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        auto lists = std::make_shared<std::map<int32_t, TweenHolders>>();
        for (const int32_t key : kTweenKeys) {
          TweenHolders holders;
          // Missing keys are skipped; on apply, a layer absent from a key's map keeps the list it
          // has.
          if (!s.read(holders, key)) (*lists)[key] = std::move(holders);
        }
        return [&engine, lists] {
          CMessageLayers& layers = engine.messageLayers();
          for (const auto& [key, holders] : *lists) {
            for (const auto& [name, list] : holders) {
              tweenList(layers.tweenLists(name), key) = textTweensOf(list);
            }
          }
        };
      });

  // The backlog's indicator layers and the click-wait glyph settings.
  records_.add(
      20,
      [&engine](CSerializer& s, bool) {
        s.write(CIconInfo::fromPaths(engine.modes().backlogShowLayers), 20);
        s.write(engine.messageLayers().getGlyphInfos(), 18);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        auto indicators = std::make_shared<std::map<std::string, CIconInfo>>();
        const bool noIndicators = s.read(*indicators, 20);
        auto glyphs = std::make_shared<std::map<std::string, CGlyphInfo>>();
        // Both reads are tried even if the first fails, and each part is applied on its own.
        const bool noGlyphs = s.read(*glyphs, 18);
        return [&engine, indicators, glyphs, noIndicators, noGlyphs] {
          if (!noIndicators) engine.modes().backlogShowLayers = CIconInfo::toPaths(*indicators);
          if (noGlyphs) return;
          // Glyph settings are merged by layer name; layers the file does not name keep theirs.
          for (const auto& [name, info] : *glyphs) engine.messageLayers().glyphInfo(name) = info;
        };
      });

  // The key configuration: the defaults first, then what the file holds.
  records_.add(
      65, [&engine](CSerializer& s, bool) { s.write(engine.keyConfig(), 65); },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        // The config is built against the engine's input first, so the file's keys overwrite the
        // defaults. A failed read gives no step and keeps the running config.
        auto keys = std::make_shared<CVelmoraKeyConfig>(&engine.input());
        if (s.read(*keys, 65)) return {};
        return [&engine, keys] { engine.keyConfig() = *keys; };
      });

  // The layers in the tree, selected again by the replay.
  records_.add(
      64,
      [&engine](CSerializer& s, bool) {
        std::vector<std::string> names;
        for (const auto& [name, entry] : engine.messageLayers().getLayers()) {
          if (entry.layered) names.push_back(name);
        }
        s.write(names, 64);
      },
      [this](CSerializer& s) -> CStateRecords::Apply {
        auto names = std::make_shared<std::vector<std::string>>();
        if (s.read(*names, 64)) return {};
        // The step only stores the names; the replay step at kReplayMessageLayers uses and then
        // clears them.
        return [this, names] { layeredNames_ = *names; };
      });
}

void CSaveData::addMessageReplaySteps() {
  CVelmora& engine = engine_;
  // Runs at 500, before the layer (1000) and glyph (1100) steps. It puts the saved layers back
  // into the tree with select(name, 1) and gives each layer its last page-start font. It then
  // replays the prohibit and indent tags, then each layer's recorded page tags with that layer
  // selected and current.
  records_.setReplayStep(kReplayMessageLayers, [this, &engine] {
    CMessageLayers& layers = engine.messageLayers();
    for (const std::string& name : layeredNames_) layers.select(name, 1);
    layeredNames_.clear();
    for (const auto& [name, fonts] : pageStartFonts_) {
      if (!fonts.empty()) layers.select(name, 0).setProperty(fonts.back());
    }
    for (const auto* records : {&pageProhibit_, &pageIndent_}) {
      for (const auto& [name, tag] : *records) {
        // Tags that isReplayedMessageTag rejects are skipped, here and in the pages below.
        if (!isReplayedMessageTag(tag.name)) continue;
        layers.select(name, 0);
        engine.execute(tag, true);
      }
    }
    // The page loop changes the current layer, so it is remembered, selected again afterwards and
    // published in s.current_message_layer.
    const std::string remembered = layers.currentName();
    for (const auto& [name, tags] : recordedTags_) {
      CLinkableTextLayer& layer = layers.select(name, 0);
      layers.setCurrentName(name);
      std::string lastScene;
      for (const CScriptBlock& tag : tags) {
        // scein and sceout are not run; only the last one seen decides the page's end state. With
        // sceout last, the hide animation runs and is stopped at once; otherwise the show
        // animation runs.
        if (tag.name == "scein" || tag.name == "sceout") {
          lastScene = tag.name;
        } else if (isReplayedMessageTag(tag.name)) {
          engine.execute(tag, true);
        }
      }
      // A page that was faced out stays hidden; any other is shown at once.
      if (lastScene == "sceout") {
        layer.runTextTweens(layers.tweenLists(name).hide, false);
        layer.stopTextTweens();
      } else {
        layer.runTextTweens(layers.tweenLists(name).show, false);
      }
    }
    layers.select(remembered, 0);
    layers.setCurrentName(remembered);
    engine.variables().setString("s.current_message_layer", remembered);
  });

  // Click-wait glyphs shown when the game was saved are hidden until the next wait.
  records_.setReplayStep(kReplayGlyphs, [&engine] {
    const std::shared_ptr<CVelmoraLayer>& root = engine.screen().getRootLayer();
    if (!root) return;
    for (const auto& [name, info] : engine.messageLayers().getGlyphInfos()) {
      // Each message layer's line and page glyph layers are looked up by path; an empty path or
      // one not in the tree is skipped.
      for (const std::string* path : {&info.lineGlyphLayer, &info.pageGlyphLayer}) {
        if (path->empty()) continue;
        if (const std::shared_ptr<CVelmoraLayer> glyph = root->find(*path)) {
          glyph->setVisible(false);
        }
      }
    }
  });
}

}  // namespace velmora
