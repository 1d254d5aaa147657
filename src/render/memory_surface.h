#pragma once
// Surfaces held in main memory: the software renderer's pixels and the decode target of
// the image loaders.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "display/surface.h"

namespace velmora {

class CSurface : public ISurface {
 public:
  CSurface() = default;
  ~CSurface() override = default;

  bool create(int32_t width, int32_t height, int32_t format, bool renderTarget) override;
  int32_t getWidth() const override { return width_; }
  int32_t getHeight() const override { return height_; }
  int32_t getFormat() const override { return format_; }
  bool isRenderTarget() const override { return renderTarget_; }
  int32_t getAllocatedWidth() const override { return allocWidth_; }
  int32_t getAllocatedHeight() const override { return allocHeight_; }
  int32_t getBytesPerPixel() const override { return format_ == kSurfaceGray8 ? 1 : 4; }
  int32_t getPitch() const override { return getAllocatedWidth() * getBytesPerPixel(); }
  int32_t getByteSize() const override { return getBytesPerPixel() * width_ * height_; }
  void lock() override {}
  uint8_t* getRow(int32_t y) override;
  uint32_t getPixel(const TPoint<int>& at) const override;
  void fill(uint32_t value) override;
  void clear() override;
  void extendEdges() override;

  // Row access for readers that do not modify the pixels.
  const uint8_t* getRowConst(int32_t y) const;
  bool hasBuffer() const { return size_ != 0; }

 protected:
  // Allocates allocWidth x allocHeight pixels for a width x height image (textures pad).
  bool allocate(int32_t width, int32_t height, int32_t allocWidth, int32_t allocHeight,
                int32_t format, bool renderTarget);
  int32_t allocWidth_ = 0;
  int32_t allocHeight_ = 0;

 private:
  // Zeroed by calloc: large buffers come straight from the system as zero pages, so a
  // surface costs nothing until it is drawn into (start-up creates several screen-sized ones).
  struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], FreeDeleter> pixels_;
  size_t size_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t format_ = kSurfaceArgb32;
  bool renderTarget_ = false;
};

}  // namespace velmora
