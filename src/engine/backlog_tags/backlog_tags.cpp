/*
 * Registers backlog, backloglayer and writebacklog, which change CEngineBacklog's settings and the
 * backlog fields of the engine's modes. The backlog is then wired into reset, backlog-mode waits,
 * var operations and saved-game records. backlog sets the key, layer names and hide list.
 * backloglayer binds the view into the tree, reads counts, the shown range, scroll and page data
 * into variables, and sets margins. The handlers hold references to the returned backlog, so its
 * owner must keep it alive.
 */
#include "engine/backlog_tags/backlog_tags.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/backlog_tags/engine_backlog.h"
#include "engine/tag_param.h"
#include "engine/text_tags/text_tag_support.h"
#include "engine/velmora.h"
#include "engine/wait_tags/wait_loop.h"
#include "text/message_layers.h"

namespace velmora {

namespace {

bool has(const CScriptBlock& tag, const char* key) { return tag.params.count(key) != 0; }

// backloglayer's switches: false when empty or "0".
bool switchOn(const CScriptBlock& tag, const char* key) {
  const std::string value = tagParam(tag, key);
  return !value.empty() && value != "0";
}

// Splits on commas and drops empty items: "a,,b," gives a and b, and an empty string gives
// nothing.
std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > start) items.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// Variables hold integers: a float is stored truncated toward zero.
int32_t asInt(float value) {
  // NaN and infinities give 0 and out-of-range values clamp; -3.7 gives -3.
  if (!std::isfinite(value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void backlogTag(CVelmora& engine, CEngineBacklog& backlog, const CScriptBlock& tag) {
  TModeState& modes = engine.modes();
  // allow defaults on, so a backlog tag without allow enables the key again.
  modes.backlogKeyEnabled = textFlag(tag, "allow", true);
  if (has(tag, "includefont")) backlog.settings().includeFonts = textFlag(tag, "includefont", true);
  if (has(tag, "messagelayer")) {
    modes.backlogLayer = tagParam(tag, "messagelayer");
    CMessageLayers& layers = engine.messageLayers();
    // A name with no message layer yet goes through select first; then whatever currentName
    // returns after that call is selected.
    if (!layers.find(modes.backlogLayer)) {
      layers.select(modes.backlogLayer, 0);
      layers.select(layers.currentName(), 0);
    }
  }
  // Absent, the current message layer's indicator is disabled.
  modes.backlogShowLayers[engine.messageLayers().currentName()] = tagParam(tag, "layer");
  // The hide list is replaced whole, not merged.
  if (has(tag, "hide")) modes.backlogHideLayers = commaList(tagParam(tag, "hide"));
  if (textFlag(tag, "clear", false)) backlog.pages().clear();
}

void backlogLayerTag(CVelmora& engine, CEngineBacklog& backlog, const CScriptBlock& tag) {
  TModeState& modes = engine.modes();
  CBackLog& pages = backlog.pages();
  CVelmoraVariables& vars = engine.variables();
  if (has(tag, "id")) modes.backlogLayer = tagParam(tag, "id");
  if (has(tag, "write")) backlog.settings().write = switchOn(tag, "write");
  if (has(tag, "includefont")) backlog.settings().includeFonts = switchOn(tag, "includefont");
  if (has(tag, "bind")) backlog.bind(modes.backlogLayer, textFlag(tag, "bind", true));
  // clear is ignored while getFirstShown is not -1.
  if (has(tag, "clear") && pages.getFirstShown() == -1) pages.clear();
  // The count is read after a possible clear, so get_page_size reports 0 right after clearing.
  const auto count = static_cast<int32_t>(pages.pageCount());
  if (has(tag, "get_page_size")) vars.setInt(tagParam(tag, "get_page_size"), count);
  if (has(tag, "get_displayed_page_min"))
    vars.setInt(tagParam(tag, "get_displayed_page_min"), pages.getFirstShown());
  if (has(tag, "get_displayed_page_max"))
    vars.setInt(tagParam(tag, "get_displayed_page_max"), pages.getLastShown());
  if (has(tag, "get_scroll_max"))
    vars.setInt(tagParam(tag, "get_scroll_max"), asInt(pages.getScrollMinimum()));
  if (has(tag, "page")) {
    // Pages outside 0 to count-1, including a non-numeric value when no pages exist, skip both
    // page reads.
    const int32_t page = std::atoi(tagParam(tag, "page").c_str());
    if (page >= 0 && page < count) {
      const CBackLog::CPage& at = pages.getPages()[static_cast<std::size_t>(page)];
      if (has(tag, "get_page_annotation"))
        vars.setString(tagParam(tag, "get_page_annotation"), at.annotation);
      if (has(tag, "get_page_offset"))
        vars.setInt(tagParam(tag, "get_page_offset"), asInt(at.offset));
    }
  }
  // Each margin is set only when its key is present; atof turns a non-numeric value into 0.
  const auto margin = [&tag](const char* key, float& field) {
    if (has(tag, key)) field = static_cast<float>(std::atof(tagParam(tag, key).c_str()));
  };
  margin("set_margin_top", pages.marginTop);
  margin("set_margin_middle", pages.marginMiddle);
  margin("set_margin_bottom", pages.marginBottom);
}

}  // namespace

std::unique_ptr<CEngineBacklog> registerBacklogTags(CVelmora& engine) {
  auto backlog = std::make_unique<CEngineBacklog>(engine);
  CEngineBacklog& owned = *backlog;
  engine.registerTag("backlog", [&engine, &owned](const CScriptBlock& tag, bool) {
    backlogTag(engine, owned, tag);
  });
  engine.registerTag("backloglayer", [&engine, &owned](const CScriptBlock& tag, bool) {
    backlogLayerTag(engine, owned, tag);
  });
  engine.registerTag("writebacklog", [&owned](const CScriptBlock& tag, bool) {
    // mode defaults off, so a bare writebacklog stops pages being written.
    owned.settings().write = textFlag(tag, "mode", false);
  });
  // Settings go back to their defaults at each reset, and the backlog layer name to "backlog".
  engine.hooks().addResetStep([&owned](bool) { owned.reset(); });
  // Backlog-mode waits get a raw pointer, so the owner of the returned backlog must keep it alive.
  engine.waits().setBacklog(&owned);
  registerBacklogOperations(engine, owned);
  registerBacklogRecords(engine, owned);
  return backlog;
}

}  // namespace velmora
