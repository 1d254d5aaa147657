/*
 * Test doubles for the display code. CTestSurface keeps its pixels in a byte vector.
 * CCountingLayer counts draws and keeps the last world matrix instead of drawing. CTestRenderer
 * hands out these objects and counts clears, target switches and created surfaces. Tests build
 * filled surfaces with makeSurface, attach them to layers, and read the counters and matrices to
 * see what a frame did.
 */
#pragma once
// In-memory surface and a recording renderer for the display tests.

#include <cstring>
#include <memory>
#include <vector>

#include "display/display_renderer.h"
#include "display/layer.h"
#include "display/surface.h"

namespace velmora::test {

class CTestSurface final : public ISurface {
 public:
  bool create(int32_t width, int32_t height, int32_t format, bool renderTarget) override {
    // Only formats 0 to 2 and non-negative sizes are accepted. Returning true reports failure and
    // leaves the old state as it was. Format 0 has one byte per pixel and the others four, and new
    // pixels start at zero.
    if (format < 0 || format > 2 || width < 0 || height < 0) return true;
    width_ = width;
    height_ = height;
    format_ = format;
    renderTarget_ = renderTarget;
    pixels_.assign(static_cast<size_t>(width) * height * getBytesPerPixel(), 0);
    return false;
  }
  int32_t getWidth() const override { return width_; }
  int32_t getHeight() const override { return height_; }
  int32_t getFormat() const override { return format_; }
  bool isRenderTarget() const override { return renderTarget_; }
  int32_t getAllocatedWidth() const override { return width_; }
  int32_t getAllocatedHeight() const override { return height_; }
  // The allocated size equals the requested size, so rows have no padding: a 10x5 surface in
  // format 2 has a pitch of 40 and 200 bytes.
  int32_t getBytesPerPixel() const override { return format_ == 0 ? 1 : 4; }
  int32_t getPitch() const override { return width_ * getBytesPerPixel(); }
  int32_t getByteSize() const override { return getPitch() * height_; }
  void lock() override {}
  uint8_t* getRow(int32_t y) override {
    // A row outside the surface, or a surface never created, gives nullptr.
    if (pixels_.empty() || y < 0 || y >= height_) return nullptr;
    return pixels_.data() + static_cast<size_t>(y) * getPitch();
  }
  uint32_t getPixel(const TPoint<int>& at) const override {
    // A surface never created reads as all bits set. Otherwise at must lie inside the surface.
    if (pixels_.empty()) return 0xFFFFFFFFu;
    const size_t offset = static_cast<size_t>(at.getY()) * getPitch() +
                          static_cast<size_t>(at.getX()) * getBytesPerPixel();
    if (format_ == 0) return pixels_[offset];
    uint32_t v = 0;
    // memcpy copies four bytes in host order, the same way setPixel writes them, so a value
    // written reads back unchanged.
    std::memcpy(&v, pixels_.data() + offset, 4);
    return v;
  }
  void fill(uint32_t value) override {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) setPixel(x, y, value);
    }
  }
  void clear() override { std::fill(pixels_.begin(), pixels_.end(), 0); }
  void extendEdges() override {}

  // Used by fill. x and y must lie inside a created surface.
  void setPixel(int x, int y, uint32_t value) {
    const size_t offset =
        static_cast<size_t>(y) * getPitch() + static_cast<size_t>(x) * getBytesPerPixel();
    if (format_ == 0) {
      pixels_[offset] = static_cast<uint8_t>(value);
    } else {
      std::memcpy(pixels_.data() + offset, &value, 4);
    }
  }

 private:
  std::vector<uint8_t> pixels_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t format_ = 0;
  bool renderTarget_ = false;
};

inline std::shared_ptr<CTestSurface> makeSurface(int w, int h, int format = 2,
                                                 uint32_t fill = 0xFFFFFFFFu) {
  // The surface is made non-render-target and filled with the given value, by default format 2
  // with every bit set.
  auto s = std::make_shared<CTestSurface>();
  s->create(w, h, format, false);
  s->fill(fill);
  return s;
}

// A bitmap layer that counts its draws.
class CCountingLayer final : public CLayer {
 public:
  int draws = 0;
  CMatrix2D lastWorld;

 protected:
  // Keeps the world matrix of the last draw so tests can check where the layer landed.
  void onDraw(const CMatrix2D& world, float, uint32_t) override {
    ++draws;
    lastWorld = world;
  }
};

class CTestRenderer final : public IDisplayRenderer {
 public:
  void clear() override { ++clears; }
  std::shared_ptr<ISurface> getRenderTarget() const override { return target; }
  void setRenderTarget(std::shared_ptr<ISurface> surface) override {
    target = std::move(surface);
    ++targetSwitches;
  }
  // Every layer made here is kept in layers, so tests can reach layers the display code created.
  std::shared_ptr<ILayer> createLayer() override {
    auto layer = std::make_shared<CCountingLayer>();
    layers.push_back(layer);
    return layer;
  }
  std::shared_ptr<ISurface> createSurface() override {
    ++surfacesCreated;
    // The surface comes back uncreated; the caller sizes it with create.
    return std::make_shared<CTestSurface>();
  }

  std::shared_ptr<ISurface> target;
  std::vector<std::shared_ptr<CCountingLayer>> layers;
  int clears = 0;
  int targetSwitches = 0;
  int surfacesCreated = 0;
};

}  // namespace velmora::test
