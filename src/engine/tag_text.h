#pragma once
// Tag records written back as text for the log, and the data of the `tag` tag split
// into a record.

#include <optional>
#include <string>
#include <string_view>

#include "script/script_block.h"

namespace velmora {

// "[name key=\"value\" ...] " as the log shows a tag.
std::string logTagText(const CScriptBlock& tag);
// The parameters of the trace line: " key=\"raw\"" and, for a dereferenced parameter,
// "(value)" after it.
std::string traceParamText(const CScriptBlock& raw, const CScriptBlock& dereferenced);
// Splits "name,key,value,..." at commas (a backslash makes the next character literal,
// stepping over multibyte characters of `charset`). Nothing for an empty or even list.
std::optional<CScriptBlock> parseTagData(std::string_view data, int charset);

}  // namespace velmora
