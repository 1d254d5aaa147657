/*
 * Builds sound files in memory for the tests. waveFile writes a 44-byte canonical WAVE header in
 * front of raw PCM made by constantPcm16 or rampPcm16, and oggFile encodes a sine with libvorbis
 * into a complete Ogg stream. memoryFile wraps a copy of a FileMap in a MemoryFile and opens one
 * path from it. readAll drains any ISound in fixed-size pieces until a short or failed read.
 */
#pragma once
// Sound files built by the tests: WAVE bytes from samples, Ogg Vorbis encoded with
// libvorbisenc, and a file factory over them kept in memory.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "engine/memory_files.h"
#include "sound/sound.h"

namespace velmora::test {

// Appends the low `bytes` bytes of value, least significant first, which is the byte order WAVE
// fields use.
inline void putLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A canonical WAVE file; `pcm` is the data chunk as stored.
inline std::string waveFile(int rate, int bits, int channels, const std::string& pcm) {
  std::string out = "RIFF";
  // The RIFF size counts everything after its own 8-byte header: 4 for WAVE, 24 for the fmt chunk,
  // 8 for the data header, plus the data.
  putLe(out, static_cast<uint32_t>(36 + pcm.size()), 4);
  out += "WAVEfmt ";
  putLe(out, 16, 4);
  putLe(out, 1, 2);
  putLe(out, static_cast<uint32_t>(channels), 2);
  putLe(out, static_cast<uint32_t>(rate), 4);
  // Byte rate and block align follow from the other fields, so 22050 Hz 16-bit stereo gives 88200
  // and 4. Bits of 0 or 24 pass through unchanged, which lets the tests build files that must be
  // refused.
  putLe(out, static_cast<uint32_t>(rate * channels * bits / 8), 4);
  putLe(out, static_cast<uint32_t>(channels * bits / 8), 2);
  putLe(out, static_cast<uint32_t>(bits), 2);
  out += "data";
  putLe(out, static_cast<uint32_t>(pcm.size()), 4);
  return out + pcm;
}

// 16-bit PCM holding `value` in every sample.
inline std::string constantPcm16(int frames, int channels, int16_t value) {
  std::string pcm;
  // Negative values are stored as their two's-complement 16-bit pattern through the uint16_t cast.
  for (int i = 0; i < frames * channels; ++i) putLe(pcm, static_cast<uint16_t>(value), 2);
  return pcm;
}

// 16-bit samples counting up: sample i of the file holds i (wrapping).
inline std::string rampPcm16(int samples, int start = 0) {
  std::string pcm;
  // start + i wraps modulo 65536 through the uint16_t cast.
  for (int i = 0; i < samples; ++i) putLe(pcm, static_cast<uint16_t>(start + i), 2);
  return pcm;
}

// A sine of `hz` at `amplitude` (0…1) encoded as Ogg Vorbis.
inline std::string oggFile(int rate, int channels, int frames, double hz = 440.0,
                           double amplitude = 0.5) {
  vorbis_info info;
  vorbis_info_init(&info);
  std::string out;
  // Uses VBR quality 0.4; if the encoder refuses the rate and channel count, the result is an
  // empty string.
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  auto appendPage = [&] {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
  };
  while (ogg_stream_flush(&stream, &page) != 0) appendPage();
  int done = 0;
  bool end = false;
  while (!end) {
    // Audio goes in at most 1024 frames at a time. Once every frame is written, n is zero or less,
    // and wrote(0) marks the end of input so the encoder emits its last packets and an
    // end-of-stream page.
    const int n = std::min(1024, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      for (int i = 0; i < n; ++i) {
        // Frame i of the whole stream is amplitude × sin(2π · hz · i / rate), and every channel
        // gets the same value.
        const float v = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * (done + i) / rate));
        for (int c = 0; c < channels; ++c) buffer[c][i] = v;
      }
      vorbis_analysis_wrote(&dsp, n);
      done += n;
    } else {
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          appendPage();
          if (ogg_page_eos(&page)) end = true;
        }
      }
    }
    // If no end-of-stream page has come out after the end was signalled, whatever the stream still
    // holds is flushed and the loop stops anyway.
    if (n <= 0 && !end) {
      while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage();
        if (ogg_page_eos(&page)) end = true;
      }
      end = true;
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// Opens `path` from the files; null when absent.
inline std::shared_ptr<CFile> memoryFile(const FileMap& files, const std::string& path) {
  // The map is copied, so later changes to files do not reach the opened file. open returns false
  // on success, so a failed open gives null.
  auto file = std::make_shared<MemoryFile>(std::make_shared<const FileMap>(files));
  return file->open(path) ? nullptr : file;
}

// Every byte the source delivers, read in pieces of `chunk`.
inline std::vector<uint8_t> readAll(ISound& sound, int32_t chunk = 4096) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
  for (;;) {
    const int32_t n = sound.read(buffer.data(), chunk);
    if (n <= 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    // A read shorter than the piece counts as the end. A source that keeps filling whole pieces
    // keeps the loop going, while 0 or -1 stops it without appending anything.
    if (n < chunk) break;
  }
  return out;
}

}  // namespace velmora::test
