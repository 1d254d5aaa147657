/*
 * Encodes a small MPEG program stream in memory with FFmpeg: MPEG-1 video of flat grey frames and,
 * when asked for, an MP2 stereo tone. encodeMovie opens each encoder through openEncoder and
 * points the muxer at a dynamic memory buffer. For each picture it sends the frame, then the sound
 * up to that picture's end time. It then flushes both encoders, writes the trailer and copies the
 * buffer into a string. A setup failure gives an empty string.
 */
#include "video/movie_fixtures.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace velmora::test {

namespace {

// Owns the codec context and frees it on every scope exit, early returns included; the stream
// belongs to the format context.
struct TEncoder {
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  ~TEncoder() { avcodec_free_context(&context); }
};

// Returns true on failure, so calls can be chained with ||.
bool openEncoder(AVFormatContext* format, TEncoder& encoder, AVCodecID id,
                 void (*setup)(AVCodecContext*, const TMovieSpec&), const TMovieSpec& spec) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) return true;
  encoder.stream = avformat_new_stream(format, nullptr);
  encoder.context = avcodec_alloc_context3(codec);
  if (!encoder.stream || !encoder.context) return true;
  setup(encoder.context, spec);
  // Containers that want codec headers up front need the encoder to put them in extradata.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) {
    encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (avcodec_open2(encoder.context, codec, nullptr) < 0) return true;
  // The muxer may change the stream time base in avformat_write_header, which is why writePackets
  // rescales each packet.
  encoder.stream->time_base = encoder.context->time_base;
  return avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context) < 0;
}

// A null frame flushes the encoder. The loop drains every packet that is ready, with its
// timestamps converted to the stream's time base.
void writePackets(AVFormatContext* format, TEncoder& encoder, AVFrame* frame) {
  avcodec_send_frame(encoder.context, frame);
  AVPacket* packet = av_packet_alloc();
  while (avcodec_receive_packet(encoder.context, packet) == 0) {
    av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
    packet->stream_index = encoder.stream->index;
    av_interleaved_write_frame(format, packet);
  }
  av_packet_free(&packet);
}

void setupVideo(AVCodecContext* c, const TMovieSpec& spec) {
  c->width = spec.width;
  c->height = spec.height;
  // A time base of 1/fps makes pts equal to the frame index.
  c->time_base = {1, spec.fps};
  c->framerate = {spec.fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // A keyframe every 5 frames and no B-frames keep packets in display order.
  c->gop_size = 5;
  c->max_b_frames = 0;
  c->bit_rate = 800000;
}

void setupAudio(AVCodecContext* c, const TMovieSpec&) {
  c->sample_fmt = AV_SAMPLE_FMT_S16;
  c->sample_rate = 44100;
  c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
  c->bit_rate = 128000;
  // A time base of one sample makes audio pts a sample count.
  c->time_base = {1, 44100};
}

}  // namespace

std::string encodeMovie(const TMovieSpec& spec) {
  AVFormatContext* format = nullptr;
  // "mpeg" selects the MPEG program stream muxer.
  if (avformat_alloc_output_context2(&format, nullptr, "mpeg", nullptr) < 0 || !format) return {};
  std::string out;
  {
    TEncoder video, audio;
    if (openEncoder(format, video, AV_CODEC_ID_MPEG1VIDEO, setupVideo, spec) ||
        (spec.sound && openEncoder(format, audio, AV_CODEC_ID_MP2, setupAudio, spec)) ||
        avio_open_dyn_buf(&format->pb) < 0) {
      avformat_free_context(format);
      return {};
    }
    if (avformat_write_header(format, nullptr) < 0) {
      avformat_free_context(format);
      return {};
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = spec.width;
    frame->height = spec.height;
    av_frame_get_buffer(frame, 0);
    AVFrame* sound = av_frame_alloc();
    int64_t samplesWritten = 0;
    for (size_t i = 0; i < spec.luma.size(); ++i) {
      // The encoder may still hold a reference to the last frame's buffers.
      av_frame_make_writable(frame);
      for (int y = 0; y < spec.height; ++y) {
        std::memset(frame->data[0] + y * frame->linesize[0], spec.luma[i], size_t(spec.width));
      }
      // Planes 1 and 2 are the 4:2:0 chroma planes at half size; 128 makes them neutral.
      for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < spec.height / 2; ++y) {
          std::memset(frame->data[plane] + y * frame->linesize[plane], 128, size_t(spec.width / 2));
        }
      }
      frame->pts = int64_t(i);
      writePackets(format, video, frame);
      // Sound up to the end of this picture.
      const int64_t until = int64_t(i + 1) * 44100 / spec.fps;
      while (spec.sound && samplesWritten < until) {
        sound->format = AV_SAMPLE_FMT_S16;
        sound->sample_rate = 44100;
        // Layout, format and size are set again each pass because av_frame_unref resets them.
        av_channel_layout_copy(&sound->ch_layout, &audio.context->ch_layout);
        sound->nb_samples = audio.context->frame_size;
        av_frame_get_buffer(sound, 0);
        auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
        for (int s = 0; s < sound->nb_samples; ++s) {
          const double t = double(samplesWritten + s) / 44100.0;
          // Both channels get the same 440 Hz sine at amplitude 8000.
          samples[2 * s] = samples[2 * s + 1] =
              static_cast<int16_t>(std::lrint(8000.0 * std::sin(2.0 * M_PI * 440.0 * t)));
        }
        sound->pts = samplesWritten;
        samplesWritten += sound->nb_samples;
        writePackets(format, audio, sound);
        av_frame_unref(sound);
      }
    }
    writePackets(format, video, nullptr);
    if (spec.sound) writePackets(format, audio, nullptr);
    av_write_trailer(format);
    uint8_t* bytes = nullptr;
    // Closing the dynamic buffer hands over the bytes and their size. pb is then cleared so that
    // avformat_free_context does not touch it.
    const int size = avio_close_dyn_buf(format->pb, &bytes);
    format->pb = nullptr;
    out.assign(reinterpret_cast<const char*>(bytes), size_t(size));
    av_free(bytes);
    av_frame_free(&frame);
    av_frame_free(&sound);
  }
  avformat_free_context(format);
  return out;
}

}  // namespace velmora::test
