#pragma once
// The copy of the `file` tag: a game file (loose, packed or magic path) to a host file.

#include <string>

#include "file/file.h"

namespace velmora {

enum class FileCopyResult { Ok, SourceMissing, DestinationFailed };

// Script errors the `file` tag reports for the two failures.
inline constexpr const char* kFileCopySourceMissingMessage = "ファイルが見つかりません。";
inline constexpr const char* kFileCopyDestinationFailedMessage =
    "書き込み先ファイルが作成できません。";

// Opens src through a file made by `files`, creates dst (and its missing folders) in the
// given file-name charset and copies the whole content in 1 MiB chunks. The content goes
// to a new file that replaces dst once written, so a failed copy leaves dst as it was
// (DestinationFailed); a copy of a file onto itself does nothing.
FileCopyResult copyGameFile(CFileFactory& files, const std::string& src, const std::string& dst,
                            int charset);

}  // namespace velmora
