#pragma once
// Where the font code reports damaged files and substituted faces: the engine installs a
// sink that writes to its log; without one nothing is written.

#include <functional>
#include <string>

namespace velmora {

// message is text in the process charset (face and file names as the game wrote them).
using FontLogSink = std::function<void(int level, const std::string& message)>;

void setFontLogSink(FontLogSink sink);
void fontLog(int level, const std::string& message);
// Logs only the first time `key` is seen in the process: a damaged file is reported once,
// not for each of its glyphs.
void fontLogOnce(const std::string& key, int level, const std::string& message);

}  // namespace velmora
