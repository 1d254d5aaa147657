/*
 * Reads an Ogg file in 64 KiB blocks through the Ogg sync layer, picks the first logical stream
 * whose first packet is a Theora header, and feeds only that stream's pages onward. open must run
 * first: readHeaders gathers the three headers into info_, comment_ and setup_, and the decoder is
 * built from them. nextPacket and rewind then work on the stream_ that open set up. open,
 * readHeaders and rewind return true on failure, while nextPage and nextPacket return true when
 * they produced something.
 */
#include "video/theora_reader.h"

#include "file/file.h"

namespace velmora {

namespace {

// Asked of the file each time the sync layer holds no complete page.
constexpr int32_t kBlockSize = 64 * 1024;

}  // namespace

CTheoraReader::CTheoraReader() {
  ogg_sync_init(&sync_);
  th_info_init(&info_);
  th_comment_init(&comment_);
}

// decoder_, setup_ and stream_ exist only as far as open got, so each is freed only if set; the
// rest was initialised in the constructor.
CTheoraReader::~CTheoraReader() {
  if (decoder_) th_decode_free(decoder_);
  if (setup_) th_setup_free(setup_);
  if (streamOpen_) ogg_stream_clear(&stream_);
  th_comment_clear(&comment_);
  th_info_clear(&info_);
  ogg_sync_clear(&sync_);
}

bool CTheoraReader::nextPage(ogg_page& page) {
  for (;;) {
    // -1 means bytes were skipped to find the next page; keep going.
    if (ogg_sync_pageout(&sync_, &page) == 1) return true;
    char* buffer = ogg_sync_buffer(&sync_, kBlockSize);
    if (!buffer) return false;
    const int32_t got = file_->read(buffer, kBlockSize);
    // Zero or a negative count means end of file or a read error, and either ends page reading.
    if (got <= 0) return false;
    ogg_sync_wrote(&sync_, got);
  }
}

bool CTheoraReader::readHeaders() {
  ogg_page page;
  ogg_packet packet;
  int headers = 0;
  // The beginning-of-stream pages come first; the first stream whose first packet is a
  // Theora header is the video.
  for (;;) {
    // Running out of pages before all three headers are read counts as failure.
    if (!nextPage(page)) return true;
    if (!ogg_page_bos(&page)) {
      // A data page that comes before any Theora beginning-of-stream page means the file has no
      // video stream.
      if (!streamOpen_) return true;
      // The first data page is not dropped: it goes into the video stream if it belongs to it.
      if (ogg_page_serialno(&page) == serial_) ogg_stream_pagein(&stream_, &page);
      break;
    }
    // Once the video stream is found, later beginning-of-stream pages belong to other streams and
    // are passed over.
    if (streamOpen_) continue;
    ogg_stream_state test;
    ogg_stream_init(&test, ogg_page_serialno(&page));
    ogg_stream_pagein(&test, &page);
    if (ogg_stream_packetout(&test, &packet) == 1 &&
        th_decode_headerin(&info_, &comment_, &setup_, &packet) > 0) {
      // The trial state is taken over by value, so stream_ now owns its buffers and test must not
      // be cleared.
      stream_ = test;
      streamOpen_ = true;
      serial_ = ogg_page_serialno(&page);
      headers = 1;
    } else {
      ogg_stream_clear(&test);
    }
  }
  // headers starts at 1, so this reads the remaining two header packets; any packet the decoder
  // does not accept as a header fails.
  while (headers < 3) {
    const int got = ogg_stream_packetout(&stream_, &packet);
    // Unlike nextPacket, a gap while reading headers is a failure.
    if (got < 0) return true;
    if (got == 0) {
      if (!nextPage(page)) return true;
      if (ogg_page_serialno(&page) == serial_) ogg_stream_pagein(&stream_, &page);
      continue;
    }
    if (th_decode_headerin(&info_, &comment_, &setup_, &packet) <= 0) return true;
    ++headers;
  }
  return false;
}

bool CTheoraReader::open(std::shared_ptr<CFile> file) {
  file_ = std::move(file);
  if (!file_ || file_->seek(0, 0) != 0 || readHeaders()) return true;
  // Multiplied in 64 bits so that the size check cannot overflow: 4096 x 4096 = 16,777,216 passes,
  // but 4097 x 4096 is refused.
  const int64_t pixels = int64_t(info_.frame_width) * int64_t(info_.frame_height);
  if (info_.pic_width == 0 || info_.pic_height == 0 || pixels > kMaxFramePixels ||
      info_.fps_numerator == 0 || info_.fps_denominator == 0) {
    return true;
  }
  decoder_ = th_decode_alloc(&info_, setup_);
  // True when the decoder could not be allocated.
  return decoder_ == nullptr;
}

bool CTheoraReader::nextPacket(ogg_packet& packet) {
  for (;;) {
    const int got = ogg_stream_packetout(&stream_, &packet);
    if (got > 0) {
      // Header packets come again after a rewind.
      if (packet.bytes > 0 && (packet.packet[0] & 0x80) != 0) continue;
      return true;
    }
    if (got < 0) continue;  // a gap in the stream: go on with what follows
    ogg_page page;
    if (!nextPage(page)) return false;
    // Pages of other logical streams are read and then dropped.
    if (ogg_page_serialno(&page) == serial_) ogg_stream_pagein(&stream_, &page);
  }
}

bool CTheoraReader::rewind() {
  // If the seek fails, the sync and stream state stay untouched.
  if (file_->seek(0, 0) != 0) return true;
  // Both resets drop buffered bytes and partial packets, so the next nextPacket starts again from
  // the file's first page.
  ogg_sync_reset(&sync_);
  ogg_stream_reset(&stream_);
  return false;
}

}  // namespace velmora
