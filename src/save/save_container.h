#pragma once
// The container every save file shares: "BOW", a kind byte, a version and the serialised
// stream, zlib-compressed from version 1002 on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stream/memory.h"

namespace velmora {

enum class SaveKind : uint8_t { kState = 'S', kGlobal = 'G', kSystem = 'X' };

inline constexpr int32_t kSaveVersionWritten = 1002;
inline constexpr int32_t kSaveVersionFirstRead = 1000;
inline constexpr int32_t kSaveVersionLastRead = 1099;

// What a save file holds once its container is opened.
struct TSaveContents {
  SaveKind kind = SaveKind::kState;
  int32_t version = 0;
  // The stream layout to read the buffer in (1 for version 1000, else 0).
  int32_t format = 0;
  std::shared_ptr<CMemory> stream;
};

// The file bytes for a finished serialiser buffer (null: an empty stream). True on failure
// (the compressor refused), with the reason in error.
bool encodeSaveContainer(SaveKind kind, const std::shared_ptr<CMemory>& stream,
                         std::vector<uint8_t>& bytes, std::string& error);

// Opens the container and checks it whole: magic, kind, version, the stored length against
// what the data inflates to, zlib's own checksum, and a format 0 stream's trailer. True when
// the file is refused, with the reason in error.
bool decodeSaveContainer(const uint8_t* data, std::size_t size, TSaveContents& contents,
                         std::string& error);

}  // namespace velmora
