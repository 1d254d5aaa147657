#pragma once
// What the waits ask of the effect channels: sound waits and the auto-mode sync channels.
// The sound managers implement it; without them no channel exists.

#include <cstdint>
#include <string>

namespace velmora {

class ISoundQueries {
 public:
  virtual ~ISoundQueries() = default;
  // The id of the sound on an effect channel (0 when it plays nothing); false when the
  // channel does not exist.
  virtual bool findChannel(const std::string& channel, uint32_t& soundId) = 0;
  // The clock time at which the channel's sound started; 0 without one.
  virtual uint32_t startTime(const std::string& channel) = 0;
  // 0 stopped or gone, 1 playing once, 2 looping.
  virtual int soundState(uint32_t soundId) = 0;
  // The state of the sound playing on the channel (0 when none).
  virtual int channelState(const std::string& channel) = 0;
};

}  // namespace velmora
