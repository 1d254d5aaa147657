#pragma once
// Process-wide settings fixed at start-up and read by everything that opens files
// or scans multibyte text.

#include <string>

namespace velmora {

// Charset of file names and of multibyte text: 0 Shift_JIS (CP932), 1 EUC-JP, 2 UTF-8.
enum Charset : int { kCharsetSjis = 0, kCharsetEucJp = 1, kCharsetUtf8 = 2 };

int programCharset();
void setProgramCharset(int charset);

// Path of the main pack archive; patch archives are this path + ".%03d".
const std::string& packPath();
void setPackPath(const std::string& path);

// The save folder (an engine path; empty when unknown). Files created below it never go
// through a symbolic link, so a link planted there cannot send a save elsewhere.
const std::string& saveFolder();
void setSaveFolder(const std::string& path);

}  // namespace velmora
