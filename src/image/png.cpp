/*
 * Decodes PNG data into surfaces through libpng, from an open file or a byte range, and encodes
 * surfaces back to PNG bytes with tEXt comments. Each libpng session runs in one plain function,
 * decodeWith or encodeWith, whose setjmp catches every png_error raised there or in the callbacks,
 * while the C++ callers above hold the vectors and strings. Decoding refuses sizes beyond
 * kMaxImagePixels, or beyond what the compressed data could inflate to, before the surface is
 * created. readComments walks the chunk list itself, without libpng.
 */
#include "image/png.h"

#include <cstring>

#include <png.h>

#include "display/surface.h"
#include "file/file.h"
#include "image/png_writer.h"

namespace velmora {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Deflate expands at most 1032-fold (a 258-byte match in two bits), so a file this many
// times smaller than its pixel rows cannot hold them.
constexpr int64_t kMaxInflateRatio = 1032;

// Where libpng reads from: an open file or a byte range. Plain data only, because
// libpng errors unwind through longjmp.
struct ReadSource {
  CFile* file = nullptr;
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  size_t position = 0;
  // Every byte the source holds, the bound on the compressed pixel data.
  int64_t available = 0;
};

// Serves libpng exactly length bytes or raises png_error, which longjmps out; a file read is
// limited to what fits the int32_t length passed to CFile::read.
void readCallback(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
  bool ok = false;
  if (source->file) {
    ok = length <= 0x7FFFFFFF &&
         source->file->read(out, static_cast<int32_t>(length)) == static_cast<int32_t>(length);
  } else if (source->position <= source->length && length <= source->length - source->position) {
    std::memcpy(out, source->bytes + source->position, length);
    source->position += length;
    ok = true;
  }
  if (!ok) png_error(png, "short read");
}

// Jumps back to the setjmp of the running decodeWith or encodeWith; warnings are dropped.
void errorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warningCallback(png_structp, png_const_charp) {}

// All libpng work of a decode; no C++ object with a destructor lives in this frame.
bool decodeWith(ReadSource* source, ISurface* surface) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorCallback, warningCallback);
  if (!png) return true;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return true;
  }
  // Every png_error from here on, including those raised in the callbacks, lands here, and both
  // structs are freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  png_set_read_fn(png, source, readCallback);
  // Only the chunks the pixels need are read. libpng takes a buffer of the declared size for
  // text and other ancillary chunks before reading them, and only warns when that size is
  // over its limit, so a few bytes declaring a 2 GB comment would take 2 GB.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 ||
      static_cast<int64_t>(width) * static_cast<int64_t>(height) > kMaxImagePixels) {
    png_error(png, "image too large");
  }
  // Refused before any pixel memory is taken: the data ends before the pixels would.
  const int64_t rowBytes = static_cast<int64_t>(png_get_rowbytes(png, info));
  // Example: a 1000x1000 8-bit RGB image has 3000-byte rows, 3000000 bytes in all, so a source of
  // 2906 bytes or fewer (2906 x 1032 = 2998992) is refused.
  if (rowBytes * static_cast<int64_t>(height) > source->available * kMaxInflateRatio) {
    png_error(png, "data too short for the image");
  }
  int32_t format = kSurfaceRgb32;
  // Each colour type is turned into either one grey byte or four bytes per pixel, the fourth being
  // alpha or a 0xFF filler.
  switch (colour) {
    case PNG_COLOR_TYPE_GRAY:
      // Grey keeps one byte per pixel; lower depths are widened here and 16-bit samples are
      // stripped below.
      if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      format = kSurfaceGray8;
      break;
    case PNG_COLOR_TYPE_RGB:
      if (depth < 8) png_error(png, "bad depth");
      png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      format = kSurfaceRgb32;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      png_set_palette_to_rgb(png);
      if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
        format = kSurfaceArgb32;
      } else {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        format = kSurfaceRgb32;
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      // Grey with alpha becomes four bytes: the grey copied into all three colour bytes, then
      // alpha.
      png_set_gray_to_rgb(png);
      format = kSurfaceArgb32;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      if (depth < 8) png_error(png, "bad depth");
      format = kSurfaceArgb32;
      break;
    default:
      png_error(png, "bad colour type");
  }
  if (depth == 16) png_set_strip_16(png);
  // Swaps red and blue so four-byte pixels land in memory as blue, green, red, then alpha or
  // filler.
  if (format != kSurfaceGray8) png_set_bgr(png);
  // Interlaced images report several passes; the surface row keeps the earlier passes' pixels, so
  // each pass is merged into it.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t bpp = format == kSurfaceGray8 ? 1 : 4;
  // After the transforms a row must be exactly width pixels of the chosen size, which is what each
  // surface row receives.
  if (png_get_rowbytes(png, info) != bpp * width) png_error(png, "unexpected row size");
  // The surface is created only after every check above, so a budgeted surface can refuse the
  // picture before pixel memory is taken; create returns true on failure.
  if (surface->create(static_cast<int32_t>(width), static_cast<int32_t>(height), format, false)) {
    png_error(png, "no memory");
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_bytep row = surface->getRow(static_cast<int32_t>(y));
      if (!row) png_error(png, "no row");
      png_read_row(png, row, nullptr);
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  surface->extendEdges();
  return false;
}

// Where libpng writes to, and the comments to put in: plain pointers into the caller.
struct WriteTarget {
  std::vector<uint8_t>* out = nullptr;
  png_textp texts = nullptr;
  int textCount = 0;
};

// Appends libpng's output to the caller's vector; png_error is raised after the catch block has
// ended, so the longjmp never leaves a handler with an exception still live.
void writeCallback(png_structp png, png_bytep data, png_size_t length) {
  auto* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    target->out->insert(target->out->end(), data, data + length);
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "no memory");
}

void flushCallback(png_structp) {}

bool encodeWith(WriteTarget* target, ISurface* surface) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errorCallback, warningCallback);
  if (!png) return true;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return true;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return true;
  }
  png_set_write_fn(png, target, writeCallback, flushCallback);
  const int32_t format = surface->getFormat();
  // Grey stays grey, Rgb32 writes three colour bytes, and every other format writes four bytes
  // with alpha, all at 8 bits.
  const int colour = format == kSurfaceGray8   ? PNG_COLOR_TYPE_GRAY
                     : format == kSurfaceRgb32 ? PNG_COLOR_TYPE_RGB
                                               : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, info, static_cast<png_uint_32>(surface->getWidth()),
               static_cast<png_uint_32>(surface->getHeight()), 8, colour, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // The entries point into the caller's Comments strings, which outlive this call.
  if (target->textCount > 0) png_set_text(png, info, target->texts, target->textCount);
  png_write_info(png, info);
  // The reverse of decoding: surface bytes are blue first, and for Rgb32 the filler tells libpng
  // to drop the fourth byte.
  if (format != kSurfaceGray8) png_set_bgr(png);
  if (format == kSurfaceRgb32) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int32_t y = 0; y < surface->getHeight(); ++y) {
    png_bytep row = surface->getRow(y);
    if (!row) png_error(png, "no row");
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return false;
}

bool readExact(CFile& file, void* out, int32_t length) { return file.read(out, length) != length; }

uint32_t bigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

void CPng::getExtensions(std::vector<std::string>& extensions) const {
  extensions = {"png", "PNG"};
}

bool CPng::load(ISurface& surface, CFile& file) {
  uint8_t head[16];
  if (file.seek(0, 0) != 0 || readExact(file, head, 16)) return true;
  // Needs the 8-byte signature followed by a first chunk named IHDR (bytes 12 to 15, after its
  // 4-byte length) before any decoder state is made.
  if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
    return true;
  }
  // Rewound because libpng reads the signature itself.
  if (file.seek(0, 0) != 0) return true;
  if (readWholeFile_) {
    const int32_t size = file.getSize();
    if (size <= 0) return true;
    std::vector<uint8_t> bytes;
    try {
      bytes.resize(static_cast<size_t>(size));
    } catch (...) {
      return true;
    }
    if (readExact(file, bytes.data(), size)) return true;
    return decode(surface, bytes.data(), bytes.size());
  }
  ReadSource source;
  source.file = &file;
  // The whole file size bounds the compressed data for the inflate check in decodeWith.
  source.available = file.getSize();
  return decodeWith(&source, &surface);
}

bool CPng::decode(ISurface& surface, const uint8_t* bytes, size_t length) {
  if (!bytes || length < 16 || std::memcmp(bytes, kSignature, 8) != 0) return true;
  ReadSource source;
  source.bytes = bytes;
  source.length = length;
  source.available = static_cast<int64_t>(length);
  return decodeWith(&source, &surface);
}

bool CPng::readComments(CFile& file, Comments& comments) {
  uint8_t head[8];
  if (file.seek(0, 0) != 0 || readExact(file, head, 8)) return true;
  if (std::memcmp(head, kSignature, 8) != 0) return true;
  const int32_t size = file.getSize();
  for (;;) {
    uint8_t chunk[8];
    if (readExact(file, chunk, 8)) return true;
    const uint32_t length = bigEndian(chunk);
    const int64_t remaining = static_cast<int64_t>(size) - file.tell();
    // Each chunk is its data plus a 4-byte CRC after the 8-byte length and type; a declared length
    // beyond the file ends the walk as failure before any string is sized, and keeps the int32_t
    // casts below in range.
    if (static_cast<int64_t>(length) + 4 > remaining) return true;  // short read
    // IEND ends the walk successfully; chunks after it are not read.
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) return false;
    if (std::memcmp(chunk + 4, "tEXt", 4) == 0) {
      std::string data(length, '\0');
      if (length > 0 && readExact(file, data.data(), static_cast<int32_t>(length))) return true;
      // Keyword and text are split at the first NUL; without one, the whole chunk becomes a
      // keyword with empty text.
      const size_t nul = data.find('\0');
      if (nul == std::string::npos) {
        comments[data] = std::string();
      } else {
        comments[data.substr(0, nul)] = data.substr(nul + 1);
      }
      if (file.seek(4, 1) != 0) return true;
    } else if (file.seek(static_cast<int32_t>(length) + 4, 1) != 0) {
      return true;
    }
  }
}

bool CPng::encode(ISurface& surface, std::vector<uint8_t>& out, const Comments& comments) {
  if (surface.getWidth() <= 0 || surface.getHeight() <= 0 || surface.getFormat() < 0 ||
      surface.getFormat() > kSurfaceArgb32) {
    return true;
  }
  // libpng refuses keywords that are empty or longer than 79 bytes.
  std::vector<png_text> texts;
  for (const auto& [key, text] : comments) {
    // Such keys are dropped silently rather than failing the encode.
    if (key.empty() || key.size() > 79) continue;
    png_text entry{};
    entry.compression = PNG_TEXT_COMPRESSION_NONE;
    entry.key = const_cast<char*>(key.c_str());
    entry.text = const_cast<char*>(text.c_str());
    entry.text_length = text.size();
    texts.push_back(entry);
  }
  // writeCallback only appends, so earlier content is cleared first.
  out.clear();
  WriteTarget target;
  target.out = &out;
  target.texts = texts.data();
  target.textCount = static_cast<int>(texts.size());
  return encodeWith(&target, &surface);
}

bool CPng::save(ISurface& surface, const std::string& path, const Comments& comments) {
  return writePngFile(surface, path, comments);
}

bool CPng::save(ISurface& surface, const std::string& path) { return save(surface, path, {}); }

}  // namespace velmora
