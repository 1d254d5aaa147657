/*
 * Reads 8-bit RGB Photoshop documents into surfaces, either the merged image or each layer into
 * its own surface. CPsdReader reads big-endian fields behind a sticky failed flag, so a run of
 * reads is checked once afterwards. Channel planes, raw or PackBits, go into one byte of each
 * 4-byte pixel, red, green, blue and alpha to bytes 2, 1, 0 and 3. Sizes are bounded before any
 * surface is created, and finishPsdAlpha runs last.
 */
#include "image/psd_loader.h"

#include <algorithm>
#include <cstring>

#include "display/surface.h"
#include "file/file.h"

namespace velmora {

namespace {

// PackBits cannot expand 2 bytes into more than 128, so a document whose pixel count is
// far beyond its file size is damaged; refusing it early keeps memory bounded.
constexpr int64_t kMaxPixelsPerFileByte = 256;

// Big-endian reads through a file; any short read marks the reader failed.
class CPsdReader {
 public:
  explicit CPsdReader(CFile& file) : file_(file) {}

  bool bytes(void* out, int32_t length) {
    // The flag is sticky: once a read fails, this and every later call returns true even if its
    // own read succeeds.
    if (length < 0 || file_.read(out, length) != length) failed_ = true;
    return failed_;
  }
  uint32_t u32() {
    uint8_t b[4] = {};
    bytes(b, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  }
  uint16_t u16() {
    uint8_t b[2] = {};
    bytes(b, 2);
    return uint16_t((b[0] << 8) | b[1]);
  }
  uint8_t u8() {
    uint8_t b = 0;
    bytes(&b, 1);
    return b;
  }
  // Skips length bytes; a length past the end of the file is damage.
  void skip(uint32_t length) {
    const int64_t pos = file_.tell();
    // Compared against the bytes left in 64-bit arithmetic, so a huge length cannot wrap before
    // the int32_t cast in the seek.
    if (pos < 0 || int64_t(length) > int64_t(file_.getSize()) - pos) {
      failed_ = true;
      return;
    }
    if (file_.seek(int32_t(length), 1) != 0) failed_ = true;
  }
  void skipSection() { skip(u32()); }
  int64_t remaining() { return int64_t(file_.getSize()) - int64_t(file_.tell()); }
  bool failed() const { return failed_; }
  CFile& file() { return file_; }

 private:
  CFile& file_;
  bool failed_ = false;
};

struct PsdHeader {
  int32_t channels = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Reads and checks the fixed header; the channel count is checked by the caller.
bool readHeader(CPsdReader& in, PsdHeader& header) {
  in.file().seek(0, 0);
  char signature[4] = {};
  if (in.bytes(signature, 4) || std::memcmp(signature, "8BPS", 4) != 0) return true;
  in.file().seek(8, 1);
  header.channels = in.u16();
  const uint32_t height = in.u32();
  const uint32_t width = in.u32();
  const uint16_t depth = in.u16();
  const uint16_t mode = in.u16();
  // Only 8-bit samples in mode 3 are accepted; a failed read anywhere above shows here.
  if (in.failed() || depth != 8 || mode != 3) return true;
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return true;
  header.width = int32_t(width);
  header.height = int32_t(height);
  return false;
}

bool tooLarge(int64_t width, int64_t height, int64_t fileSize) {
  // Example: a 1000-byte file allows at most 256000 pixels, so a 600x500 document (300000) is
  // refused whatever kMaxImagePixels allows.
  const int64_t pixels = width * height;
  return pixels > kMaxImagePixels || pixels > fileSize * kMaxPixelsPerFileByte;
}

// Copies one raw plane (width x height bytes) into a byte of every pixel.
void copyPlane(ISurface& surface, const uint8_t* plane, int32_t width, int32_t height,
               int byteIndex) {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = surface.getRow(y);
    if (!row) return;
    const uint8_t* src = plane + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) row[size_t(x) * 4 + byteIndex] = src[x];
  }
}

// Decodes height PackBits rows whose counts are given; data holds the compressed bytes.
bool decodeRows(ISurface& surface, const uint16_t* counts, const uint8_t* data, size_t length,
                int32_t width, int32_t height, int byteIndex) {
  size_t pos = 0;
  for (int32_t y = 0; y < height; ++y) {
    const size_t count = counts[y];
    // pos never exceeds length, so the subtraction cannot wrap; a row count past the data fails
    // the whole decode.
    if (count > length - pos) return true;
    uint8_t* row = surface.getRow(y);
    // With no row or no target byte the compressed bytes are still stepped over, keeping later
    // rows aligned.
    if (row && byteIndex >= 0) {
      if (decodePackBitsRow(data + pos, count, count, row + byteIndex, width)) return true;
    }
    pos += count;
  }
  return false;
}

}  // namespace

bool decodePackBitsRow(const uint8_t* src, size_t srcLength, size_t count, uint8_t* dest,
                       int32_t width) {
  if (count > srcLength) return true;
  size_t in = 0;
  size_t out = 0;
  const size_t limit = width > 0 ? size_t(width) : 0;
  // Output goes to every fourth byte of dest, one channel of each 4-byte pixel; a row may end
  // before width pixels, leaving the rest untouched.
  while (in < count) {
    const uint8_t header = src[in++];
    // A header below 128 copies header+1 literal bytes: header 2 copies the next 3 bytes.
    if (header < 128) {
      const size_t n = size_t(header) + 1;
      if (n > count - in || n > limit - out) return true;
      for (size_t i = 0; i < n; ++i) dest[(out + i) * 4] = src[in + i];
      in += n;
      out += n;
    } else {
      // A header of 128 or more repeats the next byte 257-header times: 0xFD gives 4 copies.
      const size_t n = 257 - size_t(header);
      if (in >= count || n > limit - out) return true;
      const uint8_t value = src[in++];
      for (size_t i = 0; i < n; ++i) dest[(out + i) * 4] = value;
      out += n;
    }
  }
  return false;
}

void finishPsdAlpha(ISurface& surface, bool hasAlpha, bool unmatte) {
  const int32_t width = surface.getWidth();
  const int32_t height = surface.getHeight();
  if (surface.getBytesPerPixel() != 4) return;
  bool anyAlpha = false;
  // A document whose alpha channel is zero everywhere is treated as having none.
  if (hasAlpha) {
    for (int32_t y = 0; y < height && !anyAlpha; ++y) {
      const uint8_t* row = surface.getRow(y);
      for (int32_t x = 0; row && x < width; ++x) {
        if (row[size_t(x) * 4 + 3] != 0) {
          anyAlpha = true;
          break;
        }
      }
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = surface.getRow(y);
    if (!row) continue;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = row + size_t(x) * 4;
      if (!anyAlpha) {
        // No alpha channel, or an all-zero one, becomes fully opaque.
        p[3] = 255;
      } else if (unmatte && p[3] != 0 && p[3] != 255) {
        const int alpha = p[3];
        for (int c = 0; c < 3; ++c) {
          // Reverses blending against white: alpha 128 and a stored 191 give (191-255)*256/128+255
          // = 127; results are clamped to a byte.
          const int v = (int(p[c]) - 255) * 256 / alpha + 255;
          p[c] = uint8_t(std::clamp(v, 0, 255));
        }
      }
    }
  }
}

void CPsdLoader::getExtensions(std::vector<std::string>& extensions) const {
  extensions.clear();
  extensions.push_back("psd");
  extensions.push_back("PSD");
}

bool CPsdLoader::load(ISurface& surface, CFile& file) {
  CPsdReader in(file);
  PsdHeader header;
  if (readHeader(in, header)) return true;
  if (header.channels != 3 && header.channels != 4) return true;
  // The three length-prefixed sections before the merged image data are stepped over.
  in.skipSection();
  in.skipSection();
  in.skipSection();
  const uint16_t compression = in.u16();
  if (in.failed() || compression > 1) return true;
  const int32_t width = header.width;
  const int32_t height = header.height;
  if (width <= 0 || height <= 0 || tooLarge(width, height, file.getSize())) return true;

  const int64_t rest = in.remaining();
  if (rest < 0) return true;
  std::vector<uint8_t> data(static_cast<size_t>(rest));
  // The whole remainder of the file, planes for every channel, is read into one buffer before the
  // surface is created.
  if (in.bytes(data.data(), int32_t(rest))) return true;
  if (surface.create(width, height, header.channels == 3 ? kSurfaceRgb32 : kSurfaceArgb32, false)) {
    return true;
  }
  surface.lock();
  // Channel order in the file is red, green, blue, alpha; these are their byte offsets in a pixel.
  static constexpr int kByteOf[4] = {2, 1, 0, 3};
  const size_t plane = size_t(width) * size_t(height);
  if (compression == 0) {
    // Divides instead of multiplying so a large plane cannot overflow; every channel needs a full
    // width x height plane.
    if (data.size() / plane < size_t(header.channels)) return true;
    for (int c = 0; c < header.channels; ++c) {
      copyPlane(surface, data.data() + size_t(c) * plane, width, height, kByteOf[c]);
    }
  } else {
    // The PackBits data opens with one big-endian 16-bit byte count per row of every channel,
    // channel by channel, before any row data.
    const size_t rows = size_t(header.channels) * size_t(height);
    if (data.size() / 2 < rows) return true;
    std::vector<uint16_t> counts(rows);
    for (size_t i = 0; i < rows; ++i) counts[i] = uint16_t((data[2 * i] << 8) | data[2 * i + 1]);
    const uint8_t* rle = data.data() + rows * 2;
    size_t length = data.size() - rows * 2;
    for (int c = 0; c < header.channels; ++c) {
      size_t used = 0;
      // A channel's rows are contiguous, so its share of the data is the sum of its row counts;
      // decodeRows then checks each row against that share.
      for (int32_t y = 0; y < height; ++y) used += counts[size_t(c) * height + y];
      if (used > length) return true;
      if (decodeRows(surface, counts.data() + size_t(c) * height, rle, used, width, height,
                     kByteOf[c])) {
        return true;
      }
      rle += used;
      length -= used;
    }
  }
  // Four channels count as alpha; unmatte_ chooses whether partly transparent pixels are unmatted.
  finishPsdAlpha(surface, header.channels == 4, unmatte_);
  surface.extendEdges();
  return false;
}

bool CPsdLoader::loadLayers(PictureList& layers, int32_t& width, int32_t& height, CFile& file,
                            const SurfaceFactory& createSurface) {
  layers.clear();
  CPsdReader in(file);
  PsdHeader header;
  if (readHeader(in, header)) return true;
  height = header.height;
  width = header.width;
  in.skipSection();
  in.skipSection();
  in.u32();  // section length
  in.u32();  // layer-info length
  const int16_t signedCount = int16_t(in.u16());
  if (in.failed()) return true;
  const int count = signedCount < 0 ? -int(signedCount) : int(signedCount);
  const int64_t fileSize = file.getSize();

  struct Record {
    int64_t width = 0;
    int64_t height = 0;
    uint16_t channels = 0;
    std::vector<int16_t> ids;
  };
  std::vector<Record> records;
  auto fail = [&layers]() {
    layers.clear();
    return true;
  };
  // Every record is read before any layer is allocated, so the layers are bounded together:
  // many layers each just within the limits must not add up to more than one image may.
  int64_t totalPixels = 0;
  for (int i = 0; i < count; ++i) {
    TPsdLayerPicture picture;
    Record record;
    const int32_t top = int32_t(in.u32());
    const int32_t left = int32_t(in.u32());
    const int32_t bottom = int32_t(in.u32());
    const int32_t right = int32_t(in.u32());
    picture.top = top;
    picture.left = left;
    // Differences in 64 bits, so edges near the int32_t limits cannot overflow; empty or inverted
    // rectangles give sizes of zero or less.
    record.height = int64_t(bottom) - top;
    record.width = int64_t(right) - left;
    record.channels = in.u16();
    for (uint16_t c = 0; c < record.channels && !in.failed(); ++c) {
      const int16_t id = int16_t(in.u16());
      // The per-channel data length is skipped; the pixel phase reads by compression and layer
      // size instead.
      in.u32();
      // A channel ID of -2 refuses the whole document, so no layer has a mask channel to place.
      if (id == -2) return fail();
      record.ids.push_back(id);
    }
    in.u32();  // blend mode signature
    char key[4] = {};
    in.bytes(key, 4);
    picture.blendKey.assign(key, 4);
    picture.opacity = in.u8();
    in.u8();  // clipping
    picture.visible = (in.u8() & 0x02) == 0;
    in.u8();           // filler
    in.u32();          // extra data length
    in.skipSection();  // layer mask data
    in.skipSection();  // blending ranges
    const uint8_t nameLength = in.u8();
    picture.name.assign(nameLength, '\0');
    in.bytes(picture.name.data(), nameLength);
    picture.name.resize(std::strlen(picture.name.c_str()));
    // The name and its length byte are padded to a multiple of 4: a 5-byte name (6 bytes with the
    // length) skips 2 more.
    if ((nameLength + 1) % 4 != 0) in.skip(4 - (nameLength + 1) % 4);
    // Tagged blocks follow, each a 4-byte 8BIM tag, a 4-byte key and a length-prefixed body; the
    // first other tag is stepped back over so the next record starts at it.
    for (;;) {
      char tag[4] = {};
      if (in.remaining() < 4) break;
      in.bytes(tag, 4);
      if (std::memcmp(tag, "8BIM", 4) != 0) {
        file.seek(-4, 1);
        break;
      }
      in.u32();
      in.skipSection();
      if (in.failed()) break;
    }
    if (in.failed()) return fail();
    if (record.width > 0 && record.height > 0) {
      if (tooLarge(record.width, record.height, fileSize)) return fail();
      totalPixels += record.width * record.height;
      // The running total is checked as one picture of totalPixels x 1 against the same limits.
      if (tooLarge(totalPixels, 1, fileSize)) return fail();
    }
    layers.push_back(std::move(picture));
    records.push_back(std::move(record));
  }

  for (size_t i = 0; i < layers.size(); ++i) {
    const Record& record = records[i];
    std::shared_ptr<ISurface> surface = createSurface ? createSurface() : nullptr;
    if (!surface) return fail();
    // An empty layer keeps its surface without calling create on it.
    if (record.width > 0 && record.height > 0 &&
        surface->create(int32_t(record.width), int32_t(record.height),
                        record.channels == 3 ? kSurfaceRgb32 : kSurfaceArgb32, false)) {
      return fail();
    }
    layers[i].surface = std::move(surface);
  }

  // Buffers are reused across channels and layers; channel data follows the records in the same
  // layer and channel order.
  std::vector<uint8_t> data;
  std::vector<uint16_t> counts;
  for (size_t i = 0; i < layers.size(); ++i) {
    ISurface& surface = *layers[i].surface;
    const int32_t w = surface.getWidth();
    const int32_t h = surface.getHeight();
    surface.lock();
    for (const int16_t id : records[i].ids) {
      const uint16_t compression = in.u16();
      if (in.failed() || compression > 1) return fail();
      // IDs above blue name no pixel byte (masks are refused above): read and drop.
      const int byteIndex = id < 0 ? 3 : (id <= 2 ? 2 - id : -1);
      const size_t plane = size_t(w) * size_t(h);
      if (compression == 0) {
        if (int64_t(plane) > in.remaining()) return fail();
        data.resize(plane);
        if (in.bytes(data.data(), int32_t(plane))) return fail();
        if (byteIndex >= 0) copyPlane(surface, data.data(), w, h, byteIndex);
      } else {
        if (int64_t(h) * 2 > in.remaining()) return fail();
        counts.resize(size_t(h));
        size_t total = 0;
        for (int32_t y = 0; y < h; ++y) total += counts[size_t(y)] = in.u16();
        if (in.failed() || int64_t(total) > in.remaining()) return fail();
        data.resize(total);
        if (in.bytes(data.data(), int32_t(total))) return fail();
        if (decodeRows(surface, counts.data(), data.data(), total, w, h, byteIndex)) {
          return fail();
        }
      }
    }
    // Alpha is assumed when the layer lists exactly four channels, whatever their IDs.
    finishPsdAlpha(surface, records[i].ids.size() == 4, unmatte_);
    surface.extendEdges();
  }
  return false;
}

}  // namespace velmora
