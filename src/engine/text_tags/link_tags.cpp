// link, /link, linkreset, linkenable, linkdisable and glyph, and the click-wait glyph shown
// while the scenario waits for a click.
#include <cstdlib>
#include <string>

#include "engine/engine_hooks.h"
#include "engine/tag_param.h"
#include "engine/text_tags/text_tag_support.h"
#include "engine/velmora.h"
#include "script/scenario.h"
#include "text/message_layers.h"

namespace velmora {

namespace {

// Sets field from the parameter when it is present.
void readInt(const CScriptBlock& tag, const char* key, int32_t& field) {
  const auto found = tag.params.find(key);
  if (found != tag.params.end()) field = std::atoi(found->second.c_str());
}

void glyph(CVelmora& engine, const CScriptBlock& tag) {
  CMessageLayers& layers = engine.messageLayers();
  CGlyphInfo& g = layers.glyphInfo(layers.currentName());
  const auto line = tag.params.find("layer");
  g.hasLineGlyph = line != tag.params.end();
  g.lineGlyphLayer = g.hasLineGlyph ? line->second : std::string();
  readInt(tag, "left", g.lineGlyphX);
  readInt(tag, "top", g.lineGlyphY);
  const auto page = tag.params.find("rplayer");
  if (page == tag.params.end()) {
    g.hasPageGlyph = g.hasLineGlyph;
    g.pageGlyphLayer = g.lineGlyphLayer;
    g.pageGlyphX = g.lineGlyphX;
    g.pageGlyphY = g.lineGlyphY;
  } else {
    g.hasPageGlyph = true;
    g.pageGlyphLayer = page->second;
    readInt(tag, "rpleft", g.pageGlyphX);
    readInt(tag, "rptop", g.pageGlyphY);
  }
  g.homing = textFlag(tag, "homing", g.homing);
}

// Whether the wait is a page wait: the tag that runs after it is rp.
bool pageWaitAhead(CVelmora& engine) {
  const CVelmora::CCaret& caret = engine.caret();
  if (!caret.pending.empty()) return caret.pending.front().name == "rp";
  const CScenario* scenario = engine.scenarios().find(caret.file);
  if (scenario == nullptr || caret.index < 0 ||
      static_cast<std::size_t>(caret.index) >= scenario->tags.size())
    return false;
  return scenario->tags[static_cast<std::size_t>(caret.index)].name == "rp";
}

// A click wait with its text fully shown shows the glyph.
void showGlyphWhenIdle(CVelmora& engine) {
  if (engine.state() != CVelmora::kClickWait || engine.caret().anyWaitFlag()) return;
  CMessageLayers& layers = engine.messageLayers();
  if (!layers.getShownGlyph().empty() || !layers.current().areTextTweensDone()) return;
  layers.showClickGlyph(pageWaitAhead(engine));
}

}  // namespace

void registerLinkTags(CVelmora& engine) {
  engine.registerTag("link", [&engine](const CScriptBlock& tag, bool replaying) {
    CScriptBlock action = tag;
    if (action.params.count("file") == 0) action.params["file"] = engine.caret().file;
    engine.messageLayers().current().beginLink(action);
    recordTextTag(engine, tag, replaying);
  });
  engine.registerTag("/link", [&engine](const CScriptBlock& tag, bool replaying) {
    engine.messageLayers().current().endLink();
    recordTextTag(engine, tag, replaying);
  });
  const auto enable = [&engine](const CScriptBlock&, bool) {
    engine.messageLayers().current().enableLinks();
  };
  engine.registerTag("linkreset", enable);
  engine.registerTag("linkenable", enable);
  engine.registerTag("linkdisable", [&engine](const CScriptBlock&, bool) {
    engine.messageLayers().current().disableLinks();
  });
  engine.registerTag("glyph", [&engine](const CScriptBlock& tag, bool) { glyph(engine, tag); });

  // The glyph appears once the click wait's text is shown (the wait's update runs before
  // the interpreter, so also on entering it) and goes when the wait ends.
  engine.hooks().addStateHook([&engine](int32_t left, int32_t entered) {
    if (entered == CVelmora::kClickWait) {
      showGlyphWhenIdle(engine);
    } else if (left == CVelmora::kClickWait) {
      engine.messageLayers().hideClickGlyph();
    }
  });
  engine.addUpdateStep([&engine](uint32_t) {
    engine.messageLayers().updateLinks();
    showGlyphWhenIdle(engine);
    return false;
  });
}

}  // namespace velmora
