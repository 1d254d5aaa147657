// What saved games keep of the backlog: its settings, the indicator layers of auto mode
// and the backlog, and (when asked for) the pages themselves.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/backlog_tags/backlog_tags.h"
#include "engine/backlog_tags/engine_backlog.h"
#include "engine/backlog_tags/icon_info.h"
#include "engine/save_tags/read_present.h"
#include "engine/save_tags/save_data.h"
#include "engine/velmora.h"
#include "save/state_records.h"
#include "stream/serializer.h"
#include "text/message_layers.h"

namespace velmora {

void registerBacklogRecords(CVelmora& engine, CEngineBacklog& backlog) {
  CStateRecords& records = engine.saveData().stateRecords();

  // Auto mode's indicator layer per message layer.
  records.add(
      19,
      [&engine](CSerializer& s, bool) {
        s.write(CIconInfo::fromPaths(engine.modes().autoIndicators), 19);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        auto icons = std::make_shared<std::map<std::string, CIconInfo>>();
        if (s.read(*icons, 19)) return {};
        return [&engine, icons] { engine.modes().autoIndicators = CIconInfo::toPaths(*icons); };
      });

  // The backlog's layer name, write and font settings, its key and the layers it hides.
  struct TSettings {
    std::optional<std::string> layer;
    std::optional<bool> write, includeFonts, allowed;
    std::optional<std::vector<std::string>> hide;
  };
  records.add(
      62,
      [&engine, &backlog](CSerializer& s, bool) {
        const TModeState& modes = engine.modes();
        s.writeString(modes.backlogLayer, 62);
        s.write(backlog.settings().write, 52);
        s.write(backlog.settings().includeFonts, 61);
        s.write(modes.backlogKeyEnabled, 17);
        s.write(modes.backlogHideLayers, 37);
      },
      [&engine, &backlog](CSerializer& s) -> CStateRecords::Apply {
        auto settings = std::make_shared<TSettings>();
        std::string layer;
        if (!s.readString(layer, 62)) settings->layer = std::move(layer);
        readPresent(s, settings->write, 52);
        readPresent(s, settings->includeFonts, 61);
        readPresent(s, settings->allowed, 17);
        readPresent(s, settings->hide, 37);
        return [&engine, &backlog, settings] {
          TModeState& modes = engine.modes();
          if (settings->layer) modes.backlogLayer = *settings->layer;
          if (settings->write) backlog.settings().write = *settings->write;
          if (settings->includeFonts) backlog.settings().includeFonts = *settings->includeFonts;
          if (settings->allowed) modes.backlogKeyEnabled = *settings->allowed;
          if (settings->hide) modes.backlogHideLayers = *settings->hide;
        };
      });

  // The pages, written only when asked for; a load always starts a new backlog.
  records.add(
      31,
      [&backlog](CSerializer& s, bool withBacklog) {
        if (withBacklog) s.write(backlog.pages(), 31);
      },
      [&engine, &backlog](CSerializer& s) -> CStateRecords::Apply {
        auto loaded = std::make_shared<CBackLog>();
        // Read into a staging copy of the tween lists: nothing changes before the apply.
        auto tweens = std::make_shared<std::map<std::string, TextTweenList>>();
        loaded->setTweenSource(
            [tweens](const std::string& type) -> TextTweenList& { return (*tweens)[type]; });
        const bool present = !s.read(*loaded, 31);
        return [&engine, &backlog, loaded, tweens, present] {
          CBackLog& pages = backlog.pages();
          pages.closeView();
          pages.clear();
          if (!present) return;
          pages.adopt(*loaded);
          for (const auto& [type, list] : *tweens)
            engine.messageLayers().backlogTweens(type) = list;
        };
      });
}

}  // namespace velmora
