// The var operations about message layers: the current layer's text area and the tags
// recorded on a layer's page.
#include <cstdint>
#include <string>

#include "engine/text_tags/text_tag_support.h"
#include "engine/velmora.h"
#include "text/message_layers.h"
#include "variables/var_operations.h"
#include "variables/velmora_variables.h"

namespace velmora {

namespace {

// Truncates toward zero, saturating: the size may be any float a font tag wrote.
int32_t truncated(float value) {
  // NaN is the only value unequal to itself, and it reads as 0.
  if (!(value == value)) return 0;
  // The bounds are checked before the cast because converting an out-of-range float to int32_t is
  // undefined. 2147483647.0f rounds to 2^31, so any value from there up saturates.
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Escaping ',' and '\' with a backslash lets parseTagData split the text at the same commas. For
// example, "a,b" becomes "a\,b".
void appendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    if (c == ',' || c == '\\') out += '\\';
    out += c;
  }
}

}  // namespace

// "name,key,value,...", the form the tag tag reads back.
std::string textTagData(const CScriptBlock& tag) {
  // For example, name "font" with parameter size=24 gives "font,size,24".
  std::string out;
  appendEscaped(out, tag.name);
  for (const auto& [key, value] : tag.params) {
    out += ',';
    appendEscaped(out, key);
    out += ',';
    appendEscaped(out, value);
  }
  return out;
}

void registerMessageLayerOperations(CVelmora& engine) {
  CVarOperations& operations = engine.varOperations();
  operations.add("get_message_layer_width", [&engine](CVelmoraVariables& vars, const VarArgs& args,
                                                      VarContext&) {
    vars.setInt(args.get("name"), truncated(engine.messageLayers().current().getProperty().width));
    return false;
  });
  operations.add("get_message_layer_height", [&engine](CVelmoraVariables& vars, const VarArgs& args,
                                                       VarContext&) {
    vars.setInt(args.get("name"), truncated(engine.messageLayers().current().getProperty().height));
    return false;
  });
  operations.add("get_message_tags",
                 [&engine](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
                   const CMessageLayers::TPageRecord* record =
                       engine.messageLayers().findPageRecord(args.get("id"));
                   // For an unknown id, no variable is written, not even the .size entry.
                   if (record == nullptr) return false;
                   const std::string& name = args.get("name");
                   int32_t count = 0;
                   // Entries go to name.0, name.1 and so on, in order. count ends as the number of
                   // entries written.
                   const auto put = [&](const std::string& text) {
                     vars.setString(name + "." + std::to_string(count++), text);
                   };
                   // With allfont, the fonts in effect at the start of the page come first, so the
                   // tags are numbered after them.
                   if (args.flag("allfont")) {
                     for (const CFontProperty& property : record->pageStartFonts)
                       put(property.toText());
                   }
                   for (const CScriptBlock& tag : record->tags) put(textTagData(tag));
                   vars.setInt(name + ".size", count);
                   return false;
                 });
}

}  // namespace velmora
