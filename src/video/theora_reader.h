#pragma once
// The Theora stream of an Ogg file: its headers, a decoder, and the video packets in
// order, read from the file in 64 KiB blocks. Other logical streams are passed over.

#include <cstdint>
#include <memory>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

namespace velmora {

class CFile;

class CTheoraReader final {
 public:
  // Larger frames are refused, so that a few header bytes cannot ask for gigabytes.
  static constexpr int64_t kMaxFramePixels = 4096LL * 4096LL;

  CTheoraReader();
  ~CTheoraReader();
  CTheoraReader(const CTheoraReader&) = delete;
  CTheoraReader& operator=(const CTheoraReader&) = delete;

  // Reads the three headers and creates the decoder. True on failure.
  bool open(std::shared_ptr<CFile> file);
  const th_info& info() const { return info_; }
  th_dec_ctx* decoder() const { return decoder_; }
  // The next video data packet (valid until the next call); false at the end of the data.
  bool nextPacket(ogg_packet& packet);
  // Back to the first packet, for looping; true on failure.
  bool rewind();

 private:
  bool nextPage(ogg_page& page);
  bool readHeaders();

  std::shared_ptr<CFile> file_;
  ogg_sync_state sync_{};
  ogg_stream_state stream_{};
  bool streamOpen_ = false;
  int serial_ = 0;
  th_info info_{};
  th_comment comment_{};
  th_setup_info* setup_ = nullptr;
  th_dec_ctx* decoder_ = nullptr;
};

}  // namespace velmora
