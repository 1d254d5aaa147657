// The var operations about the backlog: its page count and the tags of one page.
#include <cstdlib>
#include <string>

#include "engine/backlog_tags/backlog_tags.h"
#include "engine/backlog_tags/engine_backlog.h"
#include "engine/text_tags/text_tag_support.h"
#include "engine/velmora.h"
#include "variables/var_operations.h"
#include "variables/velmora_variables.h"

namespace velmora {

// Adds two var operations: get_backlog_size stores the page count in the variable named by name,
// and get_backlog_tags writes out one page's entries. Both return false, and the caller must keep
// backlog alive for as long as they are registered.
void registerBacklogOperations(CVelmora& engine, CEngineBacklog& backlog) {
  CVarOperations& operations = engine.varOperations();
  operations.add("get_backlog_size",
                 [&backlog](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
                   vars.setInt(args.get("name"), static_cast<int32_t>(backlog.pages().pageCount()));
                   return false;
                 });
  operations.add("get_backlog_tags",
                 [&backlog](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
                   const CBackLog& pages = backlog.pages();
                   // atol makes a non-numeric page read page 0; an out-of-range page leaves every
                   // variable untouched.
                   const long page = std::atol(args.get("page").c_str());
                   if (page < 0 || static_cast<std::size_t>(page) >= pages.pageCount())
                     return false;
                   const auto at = static_cast<std::size_t>(page);
                   const std::string& name = args.get("name");
                   int32_t count = 0;
                   // Entries are numbered from 0 in the order they are put: name.0, name.1 and so
                   // on.
                   const auto put = [&](const std::string& text) {
                     vars.setString(name + "." + std::to_string(count++), text);
                   };
                   // With allfont the page's fonts come first, then its tags: two fonts and three
                   // tags give name.0 to name.4 and a name.size of 5.
                   if (args.flag("allfont")) {
                     for (const CFontProperty& property : pages.getPageFonts()[at])
                       put(property.toText());
                   }
                   for (const CScriptBlock& tag : pages.getPageTags()[at]) put(textTagData(tag));
                   vars.setInt(name + ".size", count);
                   return false;
                 });
}

}  // namespace velmora
