#include "image/jpg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

#include "display/surface.h"
#include "file/file.h"

namespace velmora {

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void errorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(manager->jump, 1);
}

void quietMessage(j_common_ptr) {}

// Compressed data that ends before the pixels do (the file, or the scan at a marker) is
// refused rather than padded: a few hundred bytes must not stand for a picture of any
// size. Other warnings (stray bytes before a marker) are common in real files and stay
// quiet.
void refuseTruncation(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) errorExit(cinfo);
}

void installErrors(jpeg_decompress_struct& cinfo, ErrorManager& errors) {
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = errorExit;
  errors.base.output_message = quietMessage;
  errors.base.emit_message = refuseTruncation;
}

// libjpeg's own buffers (whole-image coefficients for progressive files) may take this
// much beyond twice the picture; past it the decode fails instead of growing.
constexpr long kDecoderSlack = 16L << 20;

bool tooLarge(JDIMENSION width, JDIMENSION height) {
  return width == 0 || height == 0 ||
         static_cast<int64_t>(width) * static_cast<int64_t>(height) > kMaxImagePixels;
}

// The frame size of a JPEG, from its header alone.
bool readFrameSize(const uint8_t* bytes, size_t length, JDIMENSION* width, JDIMENSION* height) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  installErrors(cinfo, errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(length));
  jpeg_read_header(&cinfo, TRUE);
  *width = cinfo.image_width;
  *height = cinfo.image_height;
  jpeg_destroy_decompress(&cinfo);
  return false;
}

// Decodes a greyscale rendering of the image, which must be width x height, into buffer
// (grown as needed); the frame keeps no C++ object with a destructor because libjpeg errors
// unwind with longjmp.
bool decodeAlpha(const uint8_t* bytes, size_t length, JDIMENSION width, JDIMENSION height,
                 std::vector<uint8_t>* buffer) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  installErrors(cinfo, errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(length));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width != width || cinfo.image_height != height) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  cinfo.out_color_space = JCS_GRAYSCALE;
  cinfo.mem->max_memory_to_use =
      static_cast<long>(cinfo.image_width) * static_cast<long>(cinfo.image_height) * 6 +
      kDecoderSlack;
  jpeg_start_decompress(&cinfo);
  const size_t need = static_cast<size_t>(cinfo.output_width) * cinfo.output_height;
  bool grown = true;
  if (buffer->size() < need) {
    try {
      buffer->resize(need);
    } catch (...) {
      grown = false;
    }
  }
  if (!grown || cinfo.output_components != 1 || cinfo.output_width != width ||
      cinfo.output_height != height) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = buffer->data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return false;
}

bool decodeColour(const uint8_t* bytes, size_t length, ISurface* surface, const uint8_t* alpha,
                  JDIMENSION alphaWidth, JDIMENSION alphaHeight) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  installErrors(cinfo, errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(length));
  jpeg_read_header(&cinfo, TRUE);
  int32_t format = 0;
  bool refuse = tooLarge(cinfo.image_width, cinfo.image_height);
  if (cinfo.num_components == 3) {
    cinfo.out_color_space = JCS_EXT_BGRX;
    format = alpha ? kSurfaceArgb32 : kSurfaceRgb32;
  } else if (cinfo.num_components == 1 && !alpha) {
    cinfo.out_color_space = JCS_GRAYSCALE;
    format = kSurfaceGray8;
  } else {
    refuse = true;
  }
  if (alpha && (cinfo.image_width != alphaWidth || cinfo.image_height != alphaHeight)) {
    refuse = true;
  }
  if (refuse) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  // The surface is made before the decoder takes its own buffers, so a picture over the
  // caller's budget is refused before any large allocation.
  jpeg_calc_output_dimensions(&cinfo);
  const int32_t components = format == kSurfaceGray8 ? 1 : 4;
  if (cinfo.output_components != components || cinfo.output_width != cinfo.image_width ||
      cinfo.output_height != cinfo.image_height ||
      surface->create(static_cast<int32_t>(cinfo.output_width),
                      static_cast<int32_t>(cinfo.output_height), format, false)) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  cinfo.mem->max_memory_to_use = static_cast<long>(surface->getByteSize()) * 2 + kDecoderSlack;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION y = cinfo.output_scanline;
    JSAMPROW row = surface->getRow(static_cast<int32_t>(y));
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (alpha) {
      const uint8_t* in = alpha + static_cast<size_t>(y) * cinfo.output_width;
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x) row[x * 4 + 3] = in[x];
    } else if (format == kSurfaceRgb32) {
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x) row[x * 4 + 3] = 0xFF;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  surface->extendEdges();
  return false;
}

}  // namespace

void CJpg::getExtensions(std::vector<std::string>& extensions) const {
  extensions = {"jpg", "jpeg", "JPG", "JPEG"};
}

bool CJpg::load(ISurface& surface, CFile& file) {
  if (file.seek(0, 0) != 0) return true;
  const int32_t size = file.getSize();
  if (size < 2) return true;
  uint8_t head[2];
  if (file.read(head, 2) != 2 || head[0] != 0xFF || head[1] != 0xD8) return true;
  if (file.seek(0, 0) != 0) return true;
  // A slack of zero bytes after the data, as the decoder may look past a truncated end.
  std::vector<uint8_t> bytes;
  try {
    bytes.assign(static_cast<size_t>(size) + 4096, 0);
  } catch (...) {
    return true;
  }
  if (file.read(bytes.data(), size) != size) return true;
  return decode(surface, bytes.data(), static_cast<size_t>(size), nullptr, 0);
}

bool CJpg::decode(ISurface& surface, const uint8_t* bytes, size_t length, const uint8_t* alpha,
                  size_t alphaLength) {
  if (!bytes || length < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return true;
  JDIMENSION alphaWidth = 0, alphaHeight = 0;
  const uint8_t* alphaPixels = nullptr;
  if (alpha) {
    if (alphaLength < 2 || alpha[0] != 0xFF || alpha[1] != 0xD8) return true;
    // The picture is made, within the caller's budget, before the alpha buffer is taken, and
    // an alpha of another size is refused before it is decoded.
    if (readFrameSize(bytes, length, &alphaWidth, &alphaHeight) ||
        tooLarge(alphaWidth, alphaHeight) ||
        surface.create(static_cast<int32_t>(alphaWidth), static_cast<int32_t>(alphaHeight),
                       kSurfaceArgb32, false) ||
        decodeAlpha(alpha, alphaLength, alphaWidth, alphaHeight, &alphaBuffer_)) {
      return true;
    }
    alphaPixels = alphaBuffer_.data();
  }
  return decodeColour(bytes, length, &surface, alphaPixels, alphaWidth, alphaHeight);
}

}  // namespace velmora
