#pragma once
// Movies made in the test with FFmpeg's own encoders: MPEG-1 video in an MPEG program
// stream, flat frames of chosen brightness, optionally with MP2 sound.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

struct TMovieSpec {
  int width = 64;
  int height = 48;
  int fps = 25;
  std::vector<uint8_t> luma;  // one frame each (limited-range Y, chroma neutral)
  bool sound = false;         // a 440 Hz tone at 44,100 Hz stereo
};

// The movie's bytes; empty when this FFmpeg build has no MPEG-1 encoder or muxer.
std::string encodeMovie(const TMovieSpec& spec);

}  // namespace velmora::test
