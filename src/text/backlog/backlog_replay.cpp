// Writing a kept page into a text layer again from its tags.
#include <string>

#include "text/backlog/backlog.h"

namespace velmora {

namespace {

bool flagOn(const CScriptBlock& tag, const char* key) {
  const auto found = tag.params.find(key);
  return found != tag.params.end() && found->second != "0";
}

std::string param(const CScriptBlock& tag, const char* key) {
  const auto found = tag.params.find(key);
  return found == tag.params.end() ? std::string() : found->second;
}

// The layer's property with the tag's parameters applied, as the font tag applies them.
CFontProperty changedProperty(const CLinkableTextLayer& layer, const CScriptBlock& tag,
                              bool scroll) {
  CFontProperty property(layer.getProperty());
  for (const auto& [key, value] : tag.params) property.set(key, value);
  if (scroll) property.top = 0.0f;
  return property;
}

}  // namespace

void CBackLog::replayPage(const FontList& fonts, const TagList& tags, bool scroll,
                          CLinkableTextLayer& layer) const {
  // The last entry of the stack is always the layer's property. Zeroing every top in scroll mode
  // starts the clone's text at its own top, and setY places the page in the list.
  std::vector<CFontProperty> stack(fonts.begin(), fonts.end());
  if (scroll) {
    for (CFontProperty& property : stack) property.top = 0.0f;
  }
  if (!stack.empty()) layer.setProperty(stack.back());
  if (linkAction_) layer.setLinkAction(linkAction_);
  // The bottom entry is never popped, so an unmatched "/font" or "/voice" keeps the base font; an
  // empty stack is left alone.
  const auto popFont = [&] {
    if (stack.size() < 2) return;
    stack.pop_back();
    layer.setProperty(stack.back());
  };
  bool rubyOpen = false;
  std::string rubyBase;
  std::string rubyText;
  for (const CScriptBlock& tag : tags) {
    if (tag.name == "print") {
      // Text printed inside a ruby is collected as the base and then written as one block with the
      // ruby text when "/ruby" arrives.
      if (rubyOpen) {
        rubyBase += param(tag, "data");
      } else {
        layer.addText(param(tag, "data"));
      }
    } else if (tag.name == "rt") {
      layer.newLine(flagOn(tag, "omitblankline"));
    } else if (tag.name == "font") {
      CFontProperty property = changedProperty(layer, tag, scroll);
      // exclude_backlog: the font changed the screen, not the pages read back.
      if (!flagOn(tag, "exclude_backlog") || param(tag, "exclude_backlog").empty()) {
        layer.setProperty(property);
      }
      stack.push_back(std::move(property));
    } else if (tag.name == "/font") {
      popFont();
    } else if (tag.name == "ruby") {
      rubyOpen = true;
      rubyBase.clear();
      rubyText = param(tag, "text");
    } else if (tag.name == "/ruby") {
      if (rubyOpen) layer.addBlock(rubyBase, rubyText);
      rubyOpen = false;
    } else if (tag.name == "voice") {
      // A voice changes the font like a font tag does and also opens a link; "/voice" closes the
      // link and pops the font.
      CFontProperty property = changedProperty(layer, tag, scroll);
      layer.setProperty(property);
      stack.push_back(std::move(property));
      // Clicking the spoken text plays the voice again.
      layer.beginLink(tag);
    } else if (tag.name == "/voice") {
      layer.endLink();
      popFont();
    }
  }
}

}  // namespace velmora
