/*
 * Registers three saved-game state records: the key handlers, the ten keyed mode handlers, and the
 * window buttons with the direction handler. Each pairs a writer with a reader. The reader only
 * collects the fields present in the save and returns an Apply closure that assigns them later. A
 * field missing from the save therefore leaves the current value alone.
 */
#include "engine/event_tags/event_records.h"

#include <array>
#include <memory>
#include <optional>

#include "engine/event_tags/event_handlers.h"
#include "engine/save_tags/read_present.h"
#include "engine/save_tags/save_data.h"
#include "engine/velmora.h"
#include "save/state_records.h"
#include "stream/serializer.h"

namespace velmora {

namespace {

// Keys of the mode handlers from auto-mode in to backlog out, in ModeEvent order; the
// direction handler is written with the window buttons.
constexpr int32_t kFirstModeKey = 40;
// AutoModeIn to BacklogOut in ModeEvent order, stored under keys 40 to 49; DirectionChange, the
// eleventh, falls outside this range.
constexpr int kKeyedModes = 10;
// Written inside the window-button record keyed 83, not with the other modes.
constexpr int32_t kDirectionKey = 33;

}  // namespace

void registerEventRecords(CVelmora& engine) {
  CStateRecords& records = engine.saveData().stateRecords();

  // Key handlers without and with repeat.
  records.add(
      56,
      [&engine](CSerializer& s, bool) {
        // The push map goes under 56, the record's own key, and the repeat map under 78.
        s.write(engine.events().push, 56);
        s.write(engine.events().repeat, 78);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        std::optional<TEventHandlers::KeyMap> push, repeat;
        readPresent(s, push, 56);
        readPresent(s, repeat, 78);
        // The maps are moved into the closure, so the read values are only assigned when Apply
        // runs.
        return [&engine, push = std::move(push), repeat = std::move(repeat)] {
          if (push) engine.events().push = *push;
          if (repeat) engine.events().repeat = *repeat;
        };
      });

  // The handlers of the mode changes.
  records.add(
      kFirstModeKey,
      [&engine](CSerializer& s, bool) {
        for (int i = 0; i < kKeyedModes; ++i) s.write(engine.events().modes[i], kFirstModeKey + i);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        // Ten optional slots are held behind a shared pointer captured by the closure; a slot
        // stays empty when its key is absent.
        auto modes = std::make_shared<std::array<std::optional<CScriptBlock>, kKeyedModes>>();
        for (int i = 0; i < kKeyedModes; ++i) readPresent(s, (*modes)[i], kFirstModeKey + i);
        return [&engine, modes] {
          for (int i = 0; i < kKeyedModes; ++i) {
            // Only slots read from the save overwrite; a save holding only keys 40 and 41 changes
            // just AutoModeIn and AutoModeOut.
            if ((*modes)[i]) engine.events().modes[i] = *(*modes)[i];
          }
        };
      });

  // The window buttons by number, the default one and the direction-change handler.
  records.add(
      83,
      [&engine](CSerializer& s, bool) {
        TEventHandlers& events = engine.events();
        s.write(events.windowButtons, 83);
        // The default button record goes under 77 and the direction handler under 33, both inside
        // the record keyed 83.
        s.write(events.windowButtonDefault, 77);
        s.write(events.mode(ModeEvent::DirectionChange), kDirectionKey);
      },
      [&engine](CSerializer& s) -> CStateRecords::Apply {
        std::optional<TEventHandlers::KeyMap> buttons;
        std::optional<CScriptBlock> fallback, direction;
        readPresent(s, buttons, 83);
        readPresent(s, fallback, 77);
        readPresent(s, direction, kDirectionKey);
        return [&engine, buttons = std::move(buttons), fallback = std::move(fallback),
                direction = std::move(direction)] {
          TEventHandlers& events = engine.events();
          if (buttons) events.windowButtons = *buttons;
          if (fallback) events.windowButtonDefault = *fallback;
          if (direction) events.mode(ModeEvent::DirectionChange) = *direction;
        };
      });
}

}  // namespace velmora
