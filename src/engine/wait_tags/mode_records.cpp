/*
 * Registers two saved-game records that hold the reader's mode settings from TModeState. Each
 * record pairs a writer with a reader. The writer stores fields under numeric ids, and the reader
 * passes the same id to readPresent to find each field. The reader only collects what it finds and
 * returns an Apply closure, so the modes change only when that closure runs. A field missing from
 * the save keeps its current value.
 */
#include "engine/wait_tags/mode_records.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/mode_state.h"
#include "engine/save_tags/read_present.h"
#include "engine/save_tags/save_data.h"
#include "engine/velmora.h"
#include "save/state_records.h"
#include "stream/serializer.h"

namespace velmora {

void registerModeRecords(CVelmora& engine) {
  CStateRecords& records = engine.saveData().stateRecords();

  // Which role stops auto mode, whether stop does, and its sync channels.
  records.add(
      57,
      [&engine](CSerializer& s, bool) {
        const TModeState& modes = engine.modes();
        s.write(modes.autoStopsByClick, 57);
        s.write(modes.autoStopsByStop, 58);
        s.write(modes.syncChannels, 35);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        // Each field is optional so that an absent field can be told apart from a stored false or
        // an empty list.
        std::optional<bool> byClick, byStop;
        std::optional<std::vector<std::string>> channels;
        readPresent(s, byClick, 57);
        readPresent(s, byStop, 58);
        readPresent(s, channels, 35);
        // Values are captured by copy, and the channel list is moved in, so the closure does not
        // depend on the serializer after reading ends.
        return [&engine, byClick, byStop, channels = std::move(channels)] {
          TModeState& modes = engine.modes();
          if (byClick) modes.autoStopsByClick = *byClick;
          if (byStop) modes.autoStopsByStop = *byStop;
          if (channels) modes.syncChannels = *channels;
        };
      });

  // The hide key and the layers hide mode fades with the message layers.
  records.add(
      15,
      [&engine](CSerializer& s, bool) {
        // The hide layers are saved whole and, when present, replace the current list on load. No
        // merge takes place.
        s.write(engine.modes().hideKeyEnabled, 15);
        s.write(engine.modes().hideLayers, 16);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        std::optional<bool> enabled;
        std::optional<std::vector<std::string>> layers;
        readPresent(s, enabled, 15);
        readPresent(s, layers, 16);
        return [&engine, enabled, layers = std::move(layers)] {
          if (enabled) engine.modes().hideKeyEnabled = *enabled;
          if (layers) engine.modes().hideLayers = *layers;
        };
      });
}

}  // namespace velmora
