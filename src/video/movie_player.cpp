/*
 * Plays a movie file through FFmpeg. The file is read through custom I/O callbacks over CFile,
 * with nested opens refused. Open builds a TState with the demuxer, a video decoder and, when it
 * works, an audio decoder plus a resampler to stereo 16-bit. Each update reads packets until the
 * sound is half a second ahead of the clock, queueing picture packets. It then decodes pictures in
 * order, moves every one whose time has come into the due frame, and scales only the latest due
 * one into the surface. TState owns every FFmpeg object, and open must succeed before any other
 * call reaches FFmpeg.
 */
#include "video/movie_player.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "display/surface.h"
#include "file/file.h"
#include "video/ffmpeg_api.h"
#include "video/video_volume.h"

namespace velmora {

namespace {

// Valid once open() has loaded the libraries: nothing calls FFmpeg before that.
const TFfmpegApi& ff() { return *loadFfmpeg(); }

constexpr int kIoBufferSize = 64 * 1024;
// Larger pictures are refused before the scaler allocates for them.
constexpr int64_t kMaxMoviePixels = 4096LL * 4096LL;
// Sound is decoded this far ahead of the pictures, so the mixer never runs dry; picture
// packets read on the way wait in a queue of at most so many.
constexpr double kSoundLeadSeconds = 0.5;
constexpr size_t kMaxQueuedPackets = 1024;

// A failed read (zero or negative) is reported as AVERROR_EOF, so a read error ends the stream
// like the end of the data.
int readFromFile(void* opaque, uint8_t* buffer, int size) {
  CFile& file = *static_cast<CFile*>(opaque);
  const int32_t got = file.read(buffer, size);
  return got > 0 ? got : AVERROR_EOF;
}

// AVSEEK_SIZE only asks for the total size; otherwise whence 0 to 2 goes to CFile::seek. Offsets
// outside int32 are refused because CFile takes an int32, and the new position comes from tell.
int64_t seekFile(void* opaque, int64_t offset, int whence) {
  CFile& file = *static_cast<CFile*>(opaque);
  if ((whence & AVSEEK_SIZE) != 0) return file.getSize();
  whence &= ~AVSEEK_FORCE;
  if (whence < 0 || whence > 2 || offset > INT32_MAX || offset < INT32_MIN) return -1;
  if (file.seek(static_cast<int32_t>(offset), whence) != 0) return -1;
  return file.tell();
}

// A movie is one file: playlists and other formats that would open further files or
// addresses named inside the data are refused.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

// Returns an opened context or nullptr; on failure the context is freed here, so the caller owns
// it only on success.
AVCodecContext* openDecoder(AVStream* stream) {
  const AVCodec* codec = ff().avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* context = ff().avcodec_alloc_context3(codec);
  if (!context) return nullptr;
  if (ff().avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
      ff().avcodec_open2(context, codec, nullptr) < 0) {
    ff().avcodec_free_context(&context);
    return nullptr;
  }
  return context;
}

}  // namespace

// All FFmpeg objects of one open movie; the destructor runs whether open finished or returned
// early, releasing whatever was created by then.
struct CMoviePlayer::TState {
  std::shared_ptr<CFile> file;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoStream = -1;
  int audioStream = -1;
  // Seconds per timestamp tick, and the stream's start time in seconds, subtracted so the first
  // picture falls near 0.
  double timeBase = 0.0;
  double startOffset = 0.0;
  double frameDuration = 0.0;
  // Presentation time in seconds of the newest decoded picture, -1 before the first.
  double lastTime = -1.0;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  AVFrame* pending = nullptr;  // decoded, not yet due
  AVFrame* due = nullptr;      // the latest due picture, to be shown
  AVFrame* sound = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  std::vector<int16_t> samples;
  std::deque<AVPacket*> pictures;  // read ahead of their decoding
  // Divided by kSampleRate this is how far the sound has been decoded, e.g. 110250 frames are 2.5
  // seconds.
  int64_t soundFrames = 0;         // resampled frames handed to the sink
  // Set once av_read_frame fails, once a null packet has been sent to the video decoder, and once
  // no further picture comes.
  bool readEnded = false;
  bool videoFlushed = false;
  bool decodeEnded = false;

  ~TState() {
    for (AVPacket* queued : pictures) ff().av_packet_free(&queued);
    ff().sws_freeContext(scaler);
    ff().swr_free(&resampler);
    ff().av_frame_free(&decoded);
    ff().av_frame_free(&pending);
    ff().av_frame_free(&due);
    ff().av_frame_free(&sound);
    ff().av_packet_free(&packet);
    ff().avcodec_free_context(&video);
    ff().avcodec_free_context(&audio);
    ff().avformat_close_input(&format);
    if (io) {
      // The buffer is freed through io->buffer, the one the I/O context holds now, before the
      // context itself.
      ff().av_freep(&io->buffer);
      ff().avio_context_free(&io);
    }
  }
};

CMoviePlayer::CMoviePlayer() = default;
CMoviePlayer::~CMoviePlayer() = default;

int32_t CMoviePlayer::width() const { return state_ && state_->video ? state_->video->width : 0; }
int32_t CMoviePlayer::height() const { return state_ && state_->video ? state_->video->height : 0; }

void CMoviePlayer::setVolume(int32_t hundredthsDb) { gain_ = videoVolumeGain(hundredthsDb); }

std::string CMoviePlayer::unavailableReason() {
  std::string why;
  loadFfmpeg(&why);
  return why;
}

// The player's fields are reset first, so a failed open leaves no old movie behind. The state is
// built in a local pointer and moved into state_ only at the end; each early return destroys it.
bool CMoviePlayer::open(std::shared_ptr<CFile> file) {
  state_.reset();
  finished_ = false;
  pendingValid_ = false;
  startTime_ = 0;
  framesShown_ = 0;
  if (!file || !loadFfmpeg()) return true;
  auto state = std::make_unique<TState>();
  state->file = std::move(file);
  auto* buffer = static_cast<uint8_t*>(ff().av_malloc(kIoBufferSize));
  // If avio_alloc_context fails nothing owns the buffer yet, so it is freed here.
  if (!buffer) return true;
  state->io = ff().avio_alloc_context(buffer, kIoBufferSize, 0, state->file.get(), readFromFile,
                                      nullptr, seekFile);
  if (!state->io) {
    ff().av_free(buffer);
    return true;
  }
  state->format = ff().avformat_alloc_context();
  if (!state->format) return true;
  state->format->pb = state->io;
  // With the custom I/O flag the demuxer leaves pb alone when it closes, and TState frees it.
  state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  state->format->io_open = refuseNestedOpen;
  // On failure avformat_open_input frees the context and nulls the pointer, so the destructor
  // finds nothing to close.
  if (ff().avformat_open_input(&state->format, nullptr, nullptr, nullptr) < 0) return true;
  if (ff().avformat_find_stream_info(state->format, nullptr) < 0) return true;
  state->videoStream =
      ff().av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (state->videoStream < 0) return true;
  AVStream* stream = state->format->streams[state->videoStream];
  state->video = openDecoder(stream);
  // E.g. 4096 x 4096 pictures are accepted; 4097 x 4096 is refused.
  if (!state->video || state->video->width <= 0 || state->video->height <= 0 ||
      int64_t(state->video->width) * state->video->height > kMaxMoviePixels) {
    return true;
  }
  state->timeBase = av_q2d(stream->time_base);
  state->startOffset =
      stream->start_time != AV_NOPTS_VALUE ? double(stream->start_time) * state->timeBase : 0.0;
  const AVRational rate = ff().av_guess_frame_rate(state->format, stream, nullptr);
  // E.g. a guessed rate of 25/1 gives 0.04 s per frame; an unknown rate falls back to 1/30 s.
  state->frameDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30.0;
  // The video stream is passed as the related stream, so sound that goes with that picture stream
  // is preferred.
  state->audioStream = ff().av_find_best_stream(state->format, AVMEDIA_TYPE_AUDIO, -1,
                                                state->videoStream, nullptr, 0);
  if (state->audioStream >= 0) {
    // A movie whose sound does not decode still plays its pictures.
    state->audio = openDecoder(state->format->streams[state->audioStream]);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // If the resampler cannot be set up, it and the sound decoder are dropped and audioStream
    // becomes -1. Sound packets then match neither stream and are discarded.
    if (state->audio &&
        (ff().swr_alloc_set_opts2(&state->resampler, &stereo, AV_SAMPLE_FMT_S16, kSampleRate,
                                  &state->audio->ch_layout, state->audio->sample_fmt,
                                  state->audio->sample_rate, 0, nullptr) < 0 ||
         ff().swr_init(state->resampler) < 0)) {
      ff().swr_free(&state->resampler);
      ff().avcodec_free_context(&state->audio);
    }
    if (!state->audio) state->audioStream = -1;
  }
  state->packet = ff().av_packet_alloc();
  state->decoded = ff().av_frame_alloc();
  state->pending = ff().av_frame_alloc();
  state->due = ff().av_frame_alloc();
  state->sound = ff().av_frame_alloc();
  if (!state->packet || !state->decoded || !state->pending || !state->due || !state->sound) {
    return true;
  }
  state_ = std::move(state);
  return false;
}

// Drains every frame the sound decoder has ready. swr_get_out_samples bounds the output, e.g. 1152
// samples at 48 kHz give roughly 1058 at 44.1 kHz. The buffer holds two channels per frame, and
// only the frames swr_convert actually returns are counted, scaled by the gain and passed on.
void CMoviePlayer::decodeAudio() {
  TState& s = *state_;
  while (ff().avcodec_receive_frame(s.audio, s.sound) == 0) {
    const int out = ff().swr_get_out_samples(s.resampler, s.sound->nb_samples);
    if (out > 0) {
      s.samples.resize(size_t(out) * 2);
      auto* target = reinterpret_cast<uint8_t*>(s.samples.data());
      const int got = ff().swr_convert(s.resampler, &target, out,
                                       const_cast<const uint8_t**>(s.sound->extended_data),
                                       s.sound->nb_samples);
      if (got > 0) s.soundFrames += got;
      if (got > 0 && sink_) {
        if (gain_ != 1.0f) {
          for (size_t i = 0; i < size_t(got) * 2; ++i) {
            s.samples[i] = static_cast<int16_t>(std::lrint(float(s.samples[i]) * gain_));
          }
        }
        sink_(s.samples.data(), got);
      }
    }
    ff().av_frame_unref(s.sound);
  }
}

// Reads one packet into s.packet. A picture packet's data is moved into a new packet at the back
// of the queue. Sound is decoded at once, other streams are dropped, and s.packet is emptied for
// the next read.
void CMoviePlayer::readPacket() {
  TState& s = *state_;
  if (ff().av_read_frame(s.format, s.packet) < 0) {
    s.readEnded = true;
    // Drain what the sound decoder still holds.
    if (s.audio && sink_ && ff().avcodec_send_packet(s.audio, nullptr) == 0) decodeAudio();
    return;
  }
  if (s.packet->stream_index == s.videoStream) {
    AVPacket* queued = ff().av_packet_alloc();
    // When no packet can be allocated for the queue, that picture's packet is dropped.
    if (queued) {
      ff().av_packet_move_ref(queued, s.packet);
      s.pictures.push_back(queued);
    }
  } else if (s.packet->stream_index == s.audioStream && sink_) {
    // A damaged packet is passed over; the decoder goes on with the next one.
    if (ff().avcodec_send_packet(s.audio, s.packet) == 0) decodeAudio();
  }
  ff().av_packet_unref(s.packet);
}

// E.g. update at 2.0 s asks for 2.5 s, so reading goes on until 110250 sound frames are out. It
// also stops at the end of the data, with 1024 queued pictures, or without sound.
void CMoviePlayer::readSoundAhead(double until) {
  TState& s = *state_;
  while (sink_ && s.audio && !s.readEnded && s.pictures.size() < kMaxQueuedPackets &&
         double(s.soundFrames) / kSampleRate < until) {
    readPacket();
  }
}

// EAGAIN means the decoder needs input. The input comes, in that order, from the oldest queued
// packet, from another read (which may only decode sound), and once from a null flush packet. Only
// then does it give up.
bool CMoviePlayer::decodeNextPicture() {
  TState& s = *state_;
  for (;;) {
    const int received = ff().avcodec_receive_frame(s.video, s.decoded);
    if (received == 0) {
      ff().av_frame_unref(s.pending);
      ff().av_frame_move_ref(s.pending, s.decoded);
      return true;
    }
    if (received != AVERROR(EAGAIN)) return false;  // the end, or damage
    if (!s.pictures.empty()) {
      AVPacket* packet = s.pictures.front();
      s.pictures.pop_front();
      // A damaged packet is passed over; the decoder goes on with the next one.
      ff().avcodec_send_packet(s.video, packet);
      ff().av_packet_free(&packet);
    } else if (!s.readEnded) {
      readPacket();
    } else if (!s.videoFlushed) {
      s.videoFlushed = true;
      ff().avcodec_send_packet(s.video, nullptr);
    } else {
      return false;
    }
  }
}

// The due picture is scaled to the surface size in BGRA. Row 0 and the pitch serve as one plane
// covering the whole surface, and sws_getCachedContext reuses the scaler while sizes and format
// stay the same.
void CMoviePlayer::show(ISurface& surface) {
  TState& s = *state_;
  AVFrame* frame = s.due;
  const int32_t width = surface.getWidth();
  const int32_t height = surface.getHeight();
  uint8_t* row0 = surface.getRow(0);
  if (!row0 || width <= 0 || height <= 0 || frame->width <= 0 || frame->height <= 0) return;
  s.scaler = ff().sws_getCachedContext(s.scaler, frame->width, frame->height,
                                       static_cast<AVPixelFormat>(frame->format), width, height,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) return;
  uint8_t* target[4] = {row0, nullptr, nullptr, nullptr};
  int strides[4] = {surface.getPitch(), 0, 0, 0};
  ff().sws_scale(s.scaler, frame->data, frame->linesize, 0, frame->height, target, strides);
  surface.extendEdges();
  ++framesShown_;
}

bool CMoviePlayer::update(uint32_t now, ISurface& surface) {
  if (!state_ || finished_) return false;
  TState& s = *state_;
  // The first call's time becomes the start, so playback begins at the first update rather than at
  // open.
  if (startTime_ == 0) startTime_ = now;
  const double elapsed = double(uint32_t(now - startTime_)) / 1000.0;
  readSoundAhead(elapsed + kSoundLeadSeconds);
  bool haveDue = false;
  for (;;) {
    if (!pendingValid_) {
      if (s.decodeEnded || !decodeNextPicture()) {
        // The last picture stays for its frame's duration.
        s.decodeEnded = true;
        // With no picture at all it finishes at once; otherwise e.g. a last picture at 9.96 s with
        // 0.04 s frames finishes at 10.0 s.
        finished_ = s.lastTime < 0.0 || elapsed >= s.lastTime + s.frameDuration;
        break;
      }
      pendingValid_ = true;
      const int64_t pts = s.pending->best_effort_timestamp;
      // E.g. pts 3600 with a 1/90000 time base is 0.04 s before the start offset; a picture
      // without pts follows the previous one by one frame.
      double time = pts != AV_NOPTS_VALUE ? double(pts) * s.timeBase - s.startOffset
                                          : s.lastTime + s.frameDuration;
      // Times never move backwards and never go below 0, so a stray timestamp cannot hold back
      // later pictures.
      if (s.lastTime >= 0.0 && time < s.lastTime) time = s.lastTime;
      s.lastTime = time < 0.0 ? 0.0 : time;
    }
    // Not yet due: it stays pending and is checked again on the next update.
    if (s.lastTime > elapsed) break;
    ff().av_frame_unref(s.due);
    ff().av_frame_move_ref(s.due, s.pending);
    pendingValid_ = false;
    haveDue = true;
  }
  if (haveDue) show(surface);
  return haveDue;
}

}  // namespace velmora
