#pragma once
// A timed sequence of bitmap frames shown one after another; a null frame marks the end
// of the sequence, which then repeats a given number of times or forever.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "display/display_object.h"
#include "display/layer.h"

namespace velmora {

// The millisecond clock frames are timed by (the platform clock in the engine).
using AnimationClock = std::function<uint32_t()>;

class CAnimationLayer : public CDisplayObject {
 public:
  using FrameMap = std::map<uint32_t, std::shared_ptr<ILayer>>;

  explicit CAnimationLayer(AnimationClock clock);
  ~CAnimationLayer() override = default;

  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  // Those of the current frame; right and bottom fall back to x and y without one.
  float getRight() const override;
  float getBottom() const override;
  float getWidth() const override;
  float getHeight() const override;
  // Advances first (unless a shape change is already pending) so a frame change shows.
  uint32_t getDirtyFlags() const override;
  void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
  void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;

  // Clears the frames and puts entry at time 0; not started, looping forever.
  virtual void reset(std::shared_ptr<ILayer> entry);
  virtual void addFrame(uint32_t time, std::shared_ptr<ILayer> layer);
  virtual bool hasCurrentFrame() const;
  // -1 repeats forever, 0 plays once.
  virtual void setLoops(int32_t loops) { loops_ = loops; }
  virtual const FrameMap& getFrames() const { return frames_; }
  virtual void advance();

  std::shared_ptr<ILayer> getCurrentFrame() const;
  uint32_t getStartTime() const { return startTime_; }
  uint32_t getCurrentKey() const { return currentKey_; }
  int32_t getLoops() const { return loops_; }

 private:
  AnimationClock clock_;
  FrameMap frames_;
  uint32_t startTime_ = 0;
  uint32_t currentKey_ = 0;
  int32_t loops_ = -1;
};

}  // namespace velmora
