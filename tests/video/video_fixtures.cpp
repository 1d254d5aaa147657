/*
 * Builds test media in memory. encodeJpeg compresses one flat colour through libjpeg's memory
 * destination. encodeTheora feeds synthetic 4:2:0 frames to libtheora's encoder and packs the
 * header and data packets into Ogg pages. Every Theora frame shares a still checkerboard and
 * differs only in its top-left 8 x 8 square, so one pixel tells a test which frame is shown.
 * appendPages is the only path from the Ogg stream into the output, used both to force pages out
 * and to take pages that are full.
 */
#include "video/video_fixtures.h"

#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

namespace velmora::test {

std::string encodeJpeg(int width, int height, int components, uint8_t r, uint8_t g, uint8_t b) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  // jpeg_mem_dest allocates the buffer and fills in size during compression. The bytes are copied
  // out before the buffer is freed.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Every row is the same flat colour, so one row buffer is written height times.
  std::vector<uint8_t> row(size_t(width) * size_t(components));
  for (int x = 0; x < width; ++x) {
    if (components == 3) {
      row[size_t(x) * 3] = r;
      row[size_t(x) * 3 + 1] = g;
      row[size_t(x) * 3 + 2] = b;
    } else {
      row[size_t(x)] = r;
    }
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

namespace {

// With flush, every buffered packet is forced out, even onto a short page. Without it, only full
// pages are taken, so later packets can share a page.
void appendPages(ogg_stream_state& stream, std::string& out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
  }
}

}  // namespace

std::string encodeTheora(const TTheoraSpec& spec) {
  th_info info;
  th_info_init(&info);
  // Theora coded sizes must be multiples of 16. For example, width 20 becomes (20 + 15) & ~15 = 32
  // and height 12 becomes 16, while the picture keeps 20 x 12 at the top-left corner.
  info.frame_width = static_cast<ogg_uint32_t>((spec.width + 15) & ~15);
  info.frame_height = static_cast<ogg_uint32_t>((spec.height + 15) & ~15);
  info.pic_width = static_cast<ogg_uint32_t>(spec.width);
  info.pic_height = static_cast<ogg_uint32_t>(spec.height);
  info.pic_x = 0;
  info.pic_y = 0;
  info.fps_numerator = spec.fpsNumerator;
  info.fps_denominator = spec.fpsDenominator;
  info.aspect_numerator = 1;
  info.aspect_denominator = 1;
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = TH_PF_420;
  info.target_bitrate = 0;
  // Quality 63 is libtheora's highest. A granule shift of 6 allows up to 64 frames between key
  // frames, which matches keyframeEvery's default.
  info.quality = 63;
  info.keyframe_granule_shift = 6;
  th_enc_ctx* encoder = th_encode_alloc(&info);
  th_info_clear(&info);
  // An empty string is returned if the encoder rejects the settings.
  if (!encoder) return {};
  ogg_uint32_t keyframes = static_cast<ogg_uint32_t>(spec.keyframeEvery);
  th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframes, sizeof(keyframes));
  ogg_stream_state stream;
  // A fixed serial number makes the output the same on every run.
  ogg_stream_init(&stream, 0x5EED);
  th_comment comment;
  th_comment_init(&comment);
  std::string out;
  ogg_packet packet;
  bool first = true;
  while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
    ogg_stream_packetin(&stream, &packet);
    // The first header has a page of its own.
    if (first) appendPages(stream, out, true);
    first = false;
  }
  // Flushing the remaining headers makes the first frame packet start on a fresh page, as Ogg
  // Theora requires.
  appendPages(stream, out, true);
  th_comment_clear(&comment);

  const int fw = (spec.width + 15) & ~15;
  const int fh = (spec.height + 15) & ~15;
  std::vector<uint8_t> y(size_t(fw) * size_t(fh));
  // A chroma level of 128 is neutral. A single half-size buffer serves as both Cb and Cr.
  std::vector<uint8_t> c(size_t(fw / 2) * size_t(fh / 2), 128);
  for (size_t i = 0; i < spec.luma.size(); ++i) {
    // Only the top-left square changes, so the encoder predicts the frames between its
    // key frames instead of making every frame a key frame.
    for (int row = 0; row < fh; ++row) {
      for (int x = 0; x < fw; ++x) {
        const bool square = x < 8 && row < 8;
        y[size_t(row) * size_t(fw) + size_t(x)] =
            square ? spec.luma[i] : static_cast<uint8_t>(((x / 8 + row / 8) & 1) ? 92 : 80);
      }
    }
    th_ycbcr_buffer planes;
    planes[0] = {fw, fh, fw, y.data()};
    planes[1] = {fw / 2, fh / 2, fw / 2, c.data()};
    planes[2] = {fw / 2, fh / 2, fw / 2, c.data()};
    th_encode_ycbcr_in(encoder, planes);
    // Passing 1 with the final frame marks the stream's end on its last packet.
    const int last = i + 1 == spec.luma.size() ? 1 : 0;
    while (th_encode_packetout(encoder, last, &packet) > 0) {
      ogg_stream_packetin(&stream, &packet);
      appendPages(stream, out, false);
    }
  }
  // Writes out the last, partly filled page.
  appendPages(stream, out, true);
  ogg_stream_clear(&stream);
  th_encode_free(encoder);
  return out;
}

// For example, (6, 30) gives 16, 46, 76, 106, 136 and 166.
std::vector<uint8_t> lumaRamp(int count, int step) {
  std::vector<uint8_t> levels;
  for (int i = 0; i < count; ++i) levels.push_back(static_cast<uint8_t>(16 + i * step));
  return levels;
}

}  // namespace velmora::test
