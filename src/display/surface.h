#pragma once
// Pixel container that layers draw. Formats: 0 = 8-bit grey/alpha, 1 = 32-bit opaque,
// 2 = 32-bit with alpha; 32-bit pixels are little-endian 0xAARRGGBB. The renderers
// implement it (memory surfaces and textures).

#include <cstdint>

#include "display/point.h"

namespace velmora {

enum SurfaceFormat : int32_t { kSurfaceGray8 = 0, kSurfaceRgb32 = 1, kSurfaceArgb32 = 2 };

class ISurface {
 public:
  virtual ~ISurface() = default;

  // Frees the old buffer and allocates a new one; true (failure) for a format above 2.
  virtual bool create(int32_t width, int32_t height, int32_t format, bool renderTarget) = 0;
  virtual int32_t getWidth() const = 0;
  virtual int32_t getHeight() const = 0;
  virtual int32_t getFormat() const = 0;
  virtual bool isRenderTarget() const = 0;
  virtual int32_t getAllocatedWidth() const = 0;
  virtual int32_t getAllocatedHeight() const = 0;
  virtual int32_t getBytesPerPixel() const = 0;
  virtual int32_t getPitch() const = 0;
  virtual int32_t getByteSize() const = 0;
  virtual void lock() = 0;
  // Start of row y; null without a buffer.
  virtual uint8_t* getRow(int32_t y) = 0;
  // The pixel value (the byte for format 0); 0xFFFFFFFF when there is no buffer.
  virtual uint32_t getPixel(const TPoint<int>& at) const = 0;
  virtual void fill(uint32_t value) = 0;
  virtual void clear() = 0;
  // Repeats the last column and row into the allocation's spare edge for bilinear sampling.
  virtual void extendEdges() = 0;
};

}  // namespace velmora
