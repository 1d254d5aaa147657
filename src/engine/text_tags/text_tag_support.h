#pragma once
// What the message tags share: their boolean parameters, the backlog page record and the
// page break of text that did not fit.

#include <string>

#include "script/script_block.h"

namespace velmora {

class CVelmora;

// A present parameter is true unless it is exactly "0".
bool textFlag(const CScriptBlock& tag, const char* key, bool absent);
// Appends the tag to the current layer's page record unless it is replayed.
void recordTextTag(CVelmora& engine, const CScriptBlock& tag, bool replaying);
// Logs a level-2 warning: the fixed text, then the rest between parentheses.
void warnWithRest(CVelmora& engine, const CScriptBlock& tag, const char* utf8Message,
                  const std::string& rest);
// The page is full: s.overflowed = 1, then a click wait, a new page and `resume`.
void breakPage(CVelmora& engine, CScriptBlock resume);

// "name,key,value,...", with commas and backslashes escaped as the tag tag reads them.
std::string textTagData(const CScriptBlock& tag);

// The groups of the family (registered by registerTextTags).
void registerMessageTags(CVelmora& engine);
void registerLinkTags(CVelmora& engine);
void registerSceneTweenTags(CVelmora& engine);
void registerMessageLayerOperations(CVelmora& engine);

}  // namespace velmora
