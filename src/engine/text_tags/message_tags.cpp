// chgmsg, /chgmsg, fontdefault, fontinit, font, /font, print, rt, rp, prohibit, indent,
// wordparts, ruby and /ruby.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/backlog_tags/engine_backlog.h"
#include "engine/tag_param.h"
#include "engine/text_tags/text_tag_support.h"
#include "engine/velmora.h"
#include "script/engine_text.h"
#include "text/message_layers.h"
#include "text/text_chars.h"

namespace velmora {

namespace {

// Warning texts. kTooWide is used when a block reports kTextBlockTooWide, kOverflow when the layer
// is full, and the other three for unmatched or nested font and ruby tags.
constexpr const char* kTooWide = "このシナリオブロックは単体で一行に収まらないため無視されます。";
constexpr const char* kOverflow = "メッセージレイヤーがあふれました。";
constexpr const char* kNoFontPair = "対になるfontタグが見つかりません。";
constexpr const char* kRubyTwice = "rubyタグは二重にできません。";
constexpr const char* kNoRubyPair = "対になるrubyタグが見つかりません。";

// Whether a page has text on it yet.
bool hasText(const std::vector<CScriptBlock>& tags) {
  // Only print tags count. A page holding only font or rt tags still counts as empty, so fontinit
  // may still replace the page's starting fonts.
  return std::any_of(tags.begin(), tags.end(),
                     [](const CScriptBlock& tag) { return tag.name == "print"; });
}

// Stores the new current layer name in s.current_message_layer, logs the change at level 3 and
// hides any shown click glyph.
void announceLayer(CVelmora& engine, const CScriptBlock& tag) {
  CMessageLayers& layers = engine.messageLayers();
  const std::string& name = layers.currentName();
  engine.variables().setString("s.current_message_layer", name);
  const int charset = engine.charset();
  const std::string message = engineText("メッセージレイヤーが ", charset) + name +
                              engineText(" に変更されました。", charset);
  engine.logTagError(3, tag, "%s", message.c_str());
  layers.hideClickGlyph();
}

void chgmsg(CVelmora& engine, const CScriptBlock& tag) {
  CMessageLayers& layers = engine.messageLayers();
  const auto id = tag.params.find("id");
  const std::string name = id != tag.params.end() ? id->second : layers.unusedName();
  // stack defaults to on: the current name is pushed before the switch so that /chgmsg can return
  // to it. With stack="0", nothing is pushed.
  if (textFlag(tag, "stack", true)) layers.nameStack().push_back(layers.currentName());
  const auto layered = tag.params.find("layered");
  // mode is 0 when layered is absent, -1 for "0" and 1 for any other value, including an empty
  // one.
  const int mode = layered == tag.params.end() ? 0 : layered->second != "0" ? 1 : -1;
  layers.setCurrentName(name);
  CLinkableTextLayer& layer = layers.select(name, mode);
  // On the first visit to a layer, it takes the default property, a one-entry font stack and
  // matching page-start fonts. Later visits keep the fonts they had.
  if (!layers.hasFontStack(name)) {
    layer.setProperty(layers.defaultProperty());
    layers.fontStack(name).push_back(layers.defaultProperty());
    layers.pageRecord(name).pageStartFonts = layers.fontStack(name);
  }
  announceLayer(engine, tag);
}

void endChgmsg(CVelmora& engine, const CScriptBlock& tag) {
  CMessageLayers& layers = engine.messageLayers();
  // An unmatched /chgmsg logs the current layer name and changes nothing.
  if (layers.nameStack().empty()) {
    const int charset = engine.charset();
    const std::string message = engineText(
                                    "対になるchgmsgタグが見つかりません。現在のメッセージ"
                                    "レイヤーは ",
                                    charset) +
                                layers.currentName() + engineText(" です。", charset);
    engine.logTagError(3, tag, "%s", message.c_str());
    return;
  }
  // The name is moved out before pop_back so that it survives the pop.
  std::string name = std::move(layers.nameStack().back());
  layers.nameStack().pop_back();
  layers.setCurrentName(name);
  layers.select(name, 0);
  announceLayer(engine, tag);
}

// Every parameter naming a property field changes it; the others are ignored.
void applyFontParams(CTextProperty& property, const CScriptBlock& tag) {
  // Every key is passed to property.set, including keys that are not property fields.
  for (const auto& [key, value] : tag.params) property.set(key, value);
}

void font(CVelmora& engine, const CScriptBlock& tag) {
  CMessageLayers& layers = engine.messageLayers();
  CLinkableTextLayer& layer = layers.current();
  // Starting from the layer's current property lets fields the tag does not name carry over.
  CFontProperty property(layer.getProperty());
  applyFontParams(property, tag);
  layer.setProperty(property);
  CMessageLayers::FontStack& stack = layers.fontStack(layers.currentName());
  // With stack="0", the top entry is replaced instead of pushed, so a later /font returns to the
  // entry below it. An empty stack is always pushed to.
  if (!stack.empty() && !textFlag(tag, "stack", true)) {
    stack.back() = std::move(property);
  } else {
    stack.push_back(std::move(property));
  }
}

void endFont(CVelmora& engine, const CScriptBlock& tag) {
  CMessageLayers& layers = engine.messageLayers();
  CMessageLayers::FontStack& stack = layers.fontStack(layers.currentName());
  // The bottom entry is never popped. With fewer than two entries there is no font tag to close,
  // so the tag is logged and ignored.
  if (stack.size() < 2) {
    engine.logTagMessage(3, tag, kNoFontPair);
    return;
  }
  stack.pop_back();
  layers.current().setProperty(stack.back());
}

void print(CVelmora& engine, const CScriptBlock& tag, bool replaying) {
  CMessageLayers& layers = engine.messageLayers();
  const std::string data = tagParam(tag, "data");
  // Inside a ruby, text only collects into the base. It is laid out when /ruby closes.
  if (layers.ruby().open) {
    layers.ruby().base += data;
    recordTextTag(engine, tag, replaying);
    return;
  }
  // Debug skipping records the text without laying it out.
  if (engine.debugSkipping()) {
    recordTextTag(engine, tag, replaying);
    return;
  }
  std::string rest;
  // addText puts whatever did not fit into rest.
  const int status = layers.current().addText(data, rest);
  // A block too wide for a line is warned about and not recorded.
  if (status == kTextBlockTooWide) {
    warnWithRest(engine, tag, kTooWide, rest);
    return;
  }
  // When the layer fills, the part that was shown is recorded as its own print, and the rest is
  // queued to run after a page break. For example, data "abcdef" with rest "def" records "abc" and
  // resumes with "def".
  if (status == kTextLayerFull) {
    warnWithRest(engine, tag, kOverflow, rest);
    CScriptBlock shown = tag;
    shown.params["data"] = data.substr(0, data.size() - rest.size());
    recordTextTag(engine, shown, replaying);
    CScriptBlock resume = tag;
    resume.params["data"] = std::move(rest);
    breakPage(engine, std::move(resume));
    return;
  }
  recordTextTag(engine, tag, replaying);
}

void rp(CVelmora& engine, const CScriptBlock& tag, bool replaying) {
  CMessageLayers& layers = engine.messageLayers();
  const std::string& name = layers.currentName();
  // During replay, the backlog and the page record are left untouched.
  if (!replaying) {
    // With the backlog flag the backlog takes the page; either way the record starts over.
    engine.backlog().endPage(tag);
    CMessageLayers::TPageRecord& record = layers.pageRecord(name);
    record.tags.clear();
    // The new page starts from the font stack in effect now.
    record.pageStartFonts = layers.fontStack(name);
  }
  CLinkableTextLayer& layer = layers.current();
  // Skipping clears the text at once; otherwise the layer's out tweens play.
  if (engine.isSkipping() || engine.debugSkipping()) {
    layer.clearTextNow();
  } else {
    layer.clearText(layers.tweenLists(name).out);
  }
}

void openRuby(CVelmora& engine, const CScriptBlock& tag, bool replaying) {
  CMessageLayers::TRubyState& ruby = engine.messageLayers().ruby();
  // A nested ruby is logged at level 1, ignored and not recorded.
  if (ruby.open) {
    engine.logTagMessage(1, tag, kRubyTwice);
    return;
  }
  ruby.open = true;
  ruby.base.clear();
  ruby.text = tagParam(tag, "text");
  recordTextTag(engine, tag, replaying);
}

void closeRuby(CVelmora& engine, const CScriptBlock& tag, bool replaying) {
  CMessageLayers& layers = engine.messageLayers();
  CMessageLayers::TRubyState& ruby = layers.ruby();
  if (!ruby.open) {
    engine.logTagMessage(1, tag, kNoRubyPair);
    return;
  }
  // Debug skipping closes the ruby without laying out its block.
  if (engine.debugSkipping()) {
    ruby.open = false;
    recordTextTag(engine, tag, replaying);
    return;
  }
  // The base and the ruby text are laid out together as one block.
  const int status = layers.current().addBlock(ruby.base, ruby.text);
  // A block too wide is dropped: the ruby closes and nothing is recorded.
  if (status == kTextBlockTooWide) {
    warnWithRest(engine, tag, kTooWide, ruby.base);
    ruby.open = false;
    return;
  }
  if (status == kTextLayerFull) {
    // The ruby stays open: this tag runs again on the new page.
    warnWithRest(engine, tag, kOverflow, ruby.base);
    breakPage(engine, tag);
    return;
  }
  ruby.open = false;
  recordTextTag(engine, tag, replaying);
}

}  // namespace

void registerMessageTags(CVelmora& engine) {
  engine.registerTag("chgmsg", [&engine](const CScriptBlock& tag, bool) { chgmsg(engine, tag); });
  engine.registerTag("/chgmsg",
                     [&engine](const CScriptBlock& tag, bool) { endChgmsg(engine, tag); });
  engine.registerTag("fontdefault", [&engine](const CScriptBlock& tag, bool) {
    applyFontParams(engine.messageLayers().defaultProperty(), tag);
  });
  engine.registerTag("fontinit", [&engine](const CScriptBlock& tag, bool replaying) {
    CMessageLayers& layers = engine.messageLayers();
    layers.current().setProperty(layers.defaultProperty());
    // The font stack shrinks to a single default entry, so any open font tags have nothing left to
    // close.
    layers.fontStack(layers.currentName()).assign(1, layers.defaultProperty());
    // Replay leaves fontinit out: a page with no text yet starts in the new font instead.
    CMessageLayers::TPageRecord& record = layers.pageRecord(layers.currentName());
    if (!replaying && !hasText(record.tags))
      record.pageStartFonts = layers.fontStack(layers.currentName());
    recordTextTag(engine, tag, replaying);
  });
  engine.registerTag("font", [&engine](const CScriptBlock& tag, bool replaying) {
    font(engine, tag);
    recordTextTag(engine, tag, replaying);
  });
  engine.registerTag("/font", [&engine](const CScriptBlock& tag, bool replaying) {
    endFont(engine, tag);
    recordTextTag(engine, tag, replaying);
  });
  engine.registerTag("print", [&engine](const CScriptBlock& tag, bool replaying) {
    print(engine, tag, replaying);
  });
  engine.registerTag("rt", [&engine](const CScriptBlock& tag, bool replaying) {
    // omitblankline defaults to off.
    engine.messageLayers().current().newLine(textFlag(tag, "omitblankline", false));
    recordTextTag(engine, tag, replaying);
  });
  engine.registerTag(
      "rp", [&engine](const CScriptBlock& tag, bool replaying) { rp(engine, tag, replaying); });
  engine.registerTag("prohibit", [&engine](const CScriptBlock& tag, bool replaying) {
    // The charset comes from the current layer, not from the engine.
    const int charset = engine.messageLayers().current().getCharset();
    engine.messageLayers().current().setProhibitedChars(
        textCharSet(tagParam(tag, "head"), charset), textCharSet(tagParam(tag, "foot"), charset));
    recordTextTag(engine, tag, replaying);
  });
  engine.registerTag("indent", [&engine](const CScriptBlock& tag, bool replaying) {
    CLinkableTextLayer& layer = engine.messageLayers().current();
    layer.setIndent(CTextLayer::indentPairs(tagParam(tag, "pair"), layer.getCharset()),
                    std::atoi(tagParam(tag, "range").c_str()), textFlag(tag, "nest", false));
    recordTextTag(engine, tag, replaying);
  });
  engine.registerTag("wordparts", [&engine](const CScriptBlock& tag, bool replaying) {
    CLinkableTextLayer& layer = engine.messageLayers().current();
    layer.setWordParts(textCharSet(tagParam(tag, "parts"), layer.getCharset()));
    recordTextTag(engine, tag, replaying);
  });
  engine.registerTag("ruby", [&engine](const CScriptBlock& tag, bool replaying) {
    openRuby(engine, tag, replaying);
  });
  engine.registerTag("/ruby", [&engine](const CScriptBlock& tag, bool replaying) {
    closeRuby(engine, tag, replaying);
  });
}

}  // namespace velmora
