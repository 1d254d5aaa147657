/*
 * Registers the script tags that start waits or change the reader's modes, after first registering
 * the saved-game records for those modes. The wait tag sets the caret's wait flags and deadline
 * and puts the engine into a click wait or a condition wait. CWaitLoop then checks those flags on
 * every update. The automode, skip, alreadyread and hide tags only update TModeState or engine
 * settings.
 */
#include "engine/wait_tags/wait_tags.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "engine/wait_tags/message_control.h"
#include "engine/wait_tags/mode_records.h"
#include "engine/wait_tags/sound_queries.h"
#include "file/encoding.h"

namespace velmora {

namespace {

// A key counts as present even when its value is empty.
bool hasParam(const CScriptBlock& tag, const char* key) { return tag.params.count(key) != 0; }
// Flags are off only for the exact text "0"; an absent flag reads as on.
bool flagParam(const CScriptBlock& tag, const char* key) { return tagParam(tag, key) != "0"; }
// atoi reads an absent or non-numeric value as 0.
int32_t intParam(const CScriptBlock& tag, const char* key) {
  return static_cast<int32_t>(std::atoi(tagParam(tag, key).c_str()));
}

// Splits at ',' a whole character at a time, so that a trail byte equal to ',' does not
// split a name. Repeated entries are kept once.
std::vector<std::string> splitNames(std::string_view text, int charset) {
  // The list starts with one empty name, so empty text gives one empty name and every comma starts
  // a new one. For example, "a,,b,a" splits into "a", "", "b", "a", and this keeps "a", "", "b".
  std::vector<std::string> names(1);
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ',') {
      names.emplace_back();
      ++i;
      continue;
    }
    // The length is clamped so that a truncated final character never reads past the end.
    const std::size_t length = std::min<std::size_t>(
        1 + leadExtra(static_cast<unsigned char>(text[i]), charset), text.size() - i);
    names.back().append(text.substr(i, length));
    i += length;
  }
  // Duplicates are removed by linear search, keeping the first occurrence of each name in its
  // original order.
  std::vector<std::string> unique;
  for (std::string& name : names) {
    if (std::find(unique.begin(), unique.end(), name) == unique.end()) {
      unique.push_back(std::move(name));
    }
  }
  return unique;
}

// The text reveal is animated unless the engine is skipping.
void revealPendingText(CVelmora& engine) {
  if (IMessageControl* text = engine.messageControl()) {
    text->revealPendingText(!engine.isSkipping());
  }
}

// With no message control this is the empty name, which then serves as a key of autoIndicators.
std::string currentMessageLayer(CVelmora& engine) {
  IMessageControl* text = engine.messageControl();
  return text != nullptr ? text->currentName() : std::string();
}

void wait(CVelmora& engine, const CScriptBlock& tag) {
  const int32_t input = intParam(tag, "input");
  // input=2 makes the whole tag do nothing while skipping.
  if (input == 2 && engine.isSkipping()) return;
  CVelmora::CCaret& caret = engine.caret();
  if (hasParam(tag, "se")) {
    const std::string channel = tagParam(tag, "se");
    ISoundQueries* sounds = engine.soundQueries();
    uint32_t soundId = 0;
    if (sounds == nullptr || sounds->findChannel(channel, soundId)) return;
    if (!hasParam(tag, "time")) {
      caret.waitSound = true;
      caret.waitSoundName = channel;
      caret.waitSoundHandle = soundId;
    } else {
      // A start time of 0 sets no wait, and the engine state is still changed below. For example,
      // a start of 12000 and time=500 give waitUntil 12500.
      const uint32_t start = sounds->startTime(channel);
      if (start == 0) return;
      caret.waitTime = true;
      caret.waitUntil = start + static_cast<uint32_t>(intParam(tag, "time"));
    }
  } else if (hasParam(tag, "video")) {
    caret.waitVideo = true;
    caret.waitVideoName = tagParam(tag, "video");
  } else {
    const int32_t scenario = intParam(tag, "scenario");
    if (scenario == 1) {
      caret.waitTextTween = true;
      // This reveal is always animated, even while skipping, because the wait is for those very
      // tweens.
      if (IMessageControl* text = engine.messageControl()) text->revealPendingText(true);
    } else if (scenario == 2) {
      caret.waitTextClearTween = true;
    } else {
      caret.waitTime = true;
      // A plain timed wait is measured from this frame's time. An absent time gives 0, which ends
      // the wait on the next frame that is later.
      caret.waitUntil = engine.frameTime() + static_cast<uint32_t>(intParam(tag, "time"));
      revealPendingText(engine);
    }
  }
  // input=1 makes any of these a click wait. Every other value, 2 included once it passes the skip
  // check, makes a condition wait.
  engine.setState(input == 1 ? CVelmora::kClickWait : CVelmora::kConditionWait);
}

void automode(CVelmora& engine, const CScriptBlock& tag) {
  TModeState& modes = engine.modes();
  const std::string layer = currentMessageLayer(engine);
  if (hasParam(tag, "layer")) {
    // The indicator layer is kept for the current message layer only. A tag without layer= removes
    // that layer's entry.
    modes.autoIndicators[layer] = tagParam(tag, "layer");
  } else {
    modes.autoIndicators.erase(layer);
  }
  if (hasParam(tag, "stopbyclick")) modes.autoStopsByClick = flagParam(tag, "stopbyclick");
  if (hasParam(tag, "stopbystop")) modes.autoStopsByStop = flagParam(tag, "stopbystop");
  if (hasParam(tag, "syncse")) {
    modes.syncChannels = splitNames(tagParam(tag, "syncse"), engine.charset());
  }
  // An absent allow reads as on. allow=0 turns auto mode off before disallowing it.
  const bool allow = flagParam(tag, "allow");
  if (!allow) engine.setAutoMode(false, false);
  modes.autoModeAllowed = allow;
}

}  // namespace

void registerWaitTags(CVelmora& engine) {
  registerModeRecords(engine);
  // The @ tag reveals the pending text and waits for a click.
  engine.registerTag("@", [&engine](const CScriptBlock&, bool) {
    revealPendingText(engine);
    engine.setState(CVelmora::kClickWait);
  });
  engine.registerTag("wait", [&engine](const CScriptBlock& tag, bool) { wait(engine, tag); });
  engine.registerTag("automode",
                     [&engine](const CScriptBlock& tag, bool) { automode(engine, tag); });
  engine.registerTag("skip", [&engine](const CScriptBlock& tag, bool) {
    // The skip tag always sets skip permission, defaulting to allowed, while unread= changes
    // skipUnread only when given.
    engine.setSkipAllowed(flagParam(tag, "allow"));
    if (hasParam(tag, "unread")) engine.modes().skipUnread = flagParam(tag, "unread");
  });
  engine.registerTag("alreadyread", [&engine](const CScriptBlock& tag, bool) {
    engine.setAlreadyReadTracking(flagParam(tag, "mode"));
  });
  engine.registerTag("hide", [&engine](const CScriptBlock& tag, bool) {
    TModeState& modes = engine.modes();
    // The hide key's permission is always set. window= replaces the whole list of hide layers when
    // given.
    modes.hideKeyEnabled = flagParam(tag, "allow");
    if (hasParam(tag, "window")) {
      modes.hideLayers = splitNames(tagParam(tag, "window"), engine.charset());
    }
  });
}

}  // namespace velmora
