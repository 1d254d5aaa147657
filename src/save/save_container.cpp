/*
 * Builds and opens the save container: three magic bytes, a kind byte, a little-endian version,
 * then either the raw stream (versions below 1002) or a little-endian uncompressed length followed
 * by a zlib stream. encodeSaveContainer always writes version 1002 at compression level 9.
 * decodeSaveContainer accepts versions 1000 through 1099, inflates or copies the body into a fresh
 * buffer, and replaces the caller's contents only after every check has passed.
 */
#include "save/save_container.h"

#include <cstring>
#include <limits>

#include <zlib.h>

namespace velmora {

namespace {

constexpr char kMagic[3] = {'B', 'O', 'W'};
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kLengthSize = 4;
// Deflate never packs more than about 1032 bytes into one; a stored length beyond that
// cannot be honest and must not decide how much memory is taken.
constexpr uint64_t kMaxInflateRatio = 1032;
// Covers the zlib header and very short inputs: 3 compressed bytes may still claim up to 3 x 1032
// + 64 = 3160 bytes.
constexpr uint64_t kInflateSlack = 64;

// Little-endian, lowest byte first, matching getInt32.
void putInt32(std::vector<uint8_t>& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

int32_t getInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

bool knownKind(uint8_t kind) {
  return kind == static_cast<uint8_t>(SaveKind::kState) ||
         kind == static_cast<uint8_t>(SaveKind::kGlobal) ||
         kind == static_cast<uint8_t>(SaveKind::kSystem);
}

bool inflateExactly(const uint8_t* data, std::size_t size, int32_t length,
                    std::shared_ptr<CMemory>& out, std::string& error) {
  if (length < 0) {
    error = "negative stored length";
    return true;
  }
  // Checked before allocating: for example 100 compressed bytes allow a stored length of at most
  // 103,264.
  if (static_cast<uint64_t>(length) > size * kMaxInflateRatio + kInflateSlack) {
    error = "stored length larger than the data can hold";
    return true;
  }
  auto memory = std::make_shared<CMemory>(length);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    error = "zlib could not start";
    return true;
  }
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
  // One spare byte tells a stream longer than the stored length from an exact one.
  uint8_t spare = 0;
  // A zero length still gets one output byte, so any output at all shows the stream is longer than
  // stored.
  z.next_out = length > 0 ? memory->data() : &spare;
  z.avail_out = length > 0 ? static_cast<uInt>(length) : 1;
  int result = inflate(&z, Z_FINISH);
  // When the buffer filled exactly without reaching the stream's end, one more call with the spare
  // byte either finishes (the length was exact) or produces a byte (the data is longer).
  if (result != Z_STREAM_END && length > 0 && z.avail_out == 0) {
    z.next_out = &spare;
    z.avail_out = 1;
    result = inflate(&z, Z_FINISH);
  }
  // total_out is taken before inflateEnd releases the stream.
  const uLong produced = z.total_out;
  inflateEnd(&z);
  // The checks run from most to least specific: corrupt data, too much output, a stream that never
  // ended, then too little output.
  if (result == Z_DATA_ERROR) {
    error = "damaged compressed data or checksum mismatch";
    return true;
  }
  // Only the spare byte can push the count past the stored length.
  if (produced > static_cast<uLong>(length)) {
    error = "data inflates to more than the stored length";
    return true;
  }
  if (result != Z_STREAM_END) {
    error = "compressed data cut off";
    return true;
  }
  // The stream ended cleanly but short of the stored length.
  if (produced != static_cast<uLong>(length)) {
    error = "data inflates to " + std::to_string(produced) + " bytes, not the stored " +
            std::to_string(length);
    return true;
  }
  out = std::move(memory);
  return false;
}

// A format 0 stream ends with the position of its context list, which must lie inside it.
bool trailerFits(const CMemory& stream) {
  if (stream.size() < 4) return false;
  // The last four bytes give the list position; for a 100-byte stream it must lie in 0 to 96.
  const int32_t listAt = getInt32(stream.data() + stream.size() - 4);
  return listAt >= 0 && listAt <= stream.size() - 4;
}

}  // namespace

bool encodeSaveContainer(SaveKind kind, const std::shared_ptr<CMemory>& stream,
                         std::vector<uint8_t>& bytes, std::string& error) {
  const uint8_t* source = stream ? stream->data() : nullptr;
  const uLong sourceSize = stream ? static_cast<uLong>(stream->size()) : 0;
  z_stream z{};
  // Window bits 15 selects the zlib wrapper with its Adler-32 checksum, which inflateInit on the
  // reading side expects.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    error = "zlib could not start";
    return true;
  }
  // The worst-case compressed size lets a single deflate call with Z_FINISH finish the whole
  // stream.
  const uLong bound = deflateBound(&z, sourceSize);
  bytes.clear();
  bytes.reserve(kHeaderSize + kLengthSize + bound);
  bytes.insert(bytes.end(), kMagic, kMagic + 3);
  bytes.push_back(static_cast<uint8_t>(kind));
  putInt32(bytes, kSaveVersionWritten);
  // The stored length is the uncompressed size, which decoding later requires the data to inflate
  // to exactly.
  putInt32(bytes, static_cast<int32_t>(sourceSize));
  const std::size_t start = bytes.size();
  bytes.resize(start + bound);
  uint8_t empty = 0;
  // A non-null input pointer is given even when there is nothing to compress.
  z.next_in = const_cast<Bytef*>(source ? source : &empty);
  z.avail_in = static_cast<uInt>(sourceSize);
  z.next_out = bytes.data() + start;
  z.avail_out = static_cast<uInt>(bound);
  const int result = deflate(&z, Z_FINISH);
  const uLong written = z.total_out;
  deflateEnd(&z);
  if (result != Z_STREAM_END) {
    error = "zlib could not compress the data";
    bytes.clear();
    return true;
  }
  // Trims the unused tail of the worst-case reservation.
  bytes.resize(start + written);
  return false;
}

bool decodeSaveContainer(const uint8_t* data, std::size_t size, TSaveContents& contents,
                         std::string& error) {
  if (size < kHeaderSize) {
    error = "file shorter than its header";
    return true;
  }
  if (std::memcmp(data, kMagic, 3) != 0) {
    error = "not a save file";
    return true;
  }
  if (!knownKind(data[3])) {
    error = "unknown kind of save file";
    return true;
  }
  const int32_t version = getInt32(data + 4);
  if (version < kSaveVersionFirstRead || version > kSaveVersionLastRead) {
    error = "unknown save file version " + std::to_string(version);
    return true;
  }
  TSaveContents opened;
  opened.kind = static_cast<SaveKind>(data[3]);
  opened.version = version;
  // Version 1000 alone uses layout 1; every later version uses layout 0.
  opened.format = version == 1000 ? 1 : 0;
  // Versions 1000 and 1001 carry the stream uncompressed straight after the 8-byte header.
  if (version >= 1002) {
    if (size < kHeaderSize + kLengthSize) {
      error = "file shorter than its header";
      return true;
    }
    const int32_t length = getInt32(data + kHeaderSize);
    const std::size_t at = kHeaderSize + kLengthSize;
    if (inflateExactly(data + at, size - at, length, opened.stream, error)) return true;
  } else {
    const std::size_t length = size - kHeaderSize;
    // The body must fit the int32 size the memory buffer is created with.
    if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
      error = "file too large";
      return true;
    }
    opened.stream = std::make_shared<CMemory>(static_cast<int32_t>(length));
    if (length > 0) std::memcpy(opened.stream->data(), data + kHeaderSize, length);
  }
  // Only layout 0 ends with a context-list trailer to check.
  if (opened.format == 0 && !trailerFits(*opened.stream)) {
    error = "stream without a valid context list";
    return true;
  }
  // The caller's contents change only here, after all checks have passed.
  contents = std::move(opened);
  return false;
}

}  // namespace velmora
