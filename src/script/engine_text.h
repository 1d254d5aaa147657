#pragma once
// The engine's messages are kept in UTF-8 in the source and handed out in the program
// charset, so that they read correctly next to the game's own text.

#include <string>
#include <string_view>

namespace velmora {

// utf8 converted to the given program charset (0 Shift_JIS, 1 EUC-JP, 2 UTF-8).
std::string engineText(std::string_view utf8, int charset);

}  // namespace velmora
