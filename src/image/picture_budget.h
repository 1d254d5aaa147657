#pragma once
// A limit on the pixel memory one decoded picture may take. Loaders create their surface
// once they know its size; wrapping that surface refuses a picture that does not fit
// before any pixel memory is taken, and tells a refusal from a failed allocation.

#include <cstdint>
#include <memory>

#include "display/surface.h"

namespace velmora {

enum class PictureRefusal { kNone, kOverBudget, kNoMemory };

// Bytes of a picture of that size and format (format 0: one byte per pixel, else four).
int64_t pictureBytes(int64_t width, int64_t height, int32_t format);

class CBudgetedSurface final : public ISurface {
 public:
  CBudgetedSurface(std::shared_ptr<ISurface> inner, int64_t allowance)
      : inner_(std::move(inner)), allowance_(allowance) {}

  // Refused (true) when the picture needs more than the allowance; otherwise the wrapped
  // surface allocates, and its failure is remembered as no memory.
  bool create(int32_t width, int32_t height, int32_t format, bool renderTarget) override;
  int32_t getWidth() const override { return inner_->getWidth(); }
  int32_t getHeight() const override { return inner_->getHeight(); }
  int32_t getFormat() const override { return inner_->getFormat(); }
  bool isRenderTarget() const override { return inner_->isRenderTarget(); }
  int32_t getAllocatedWidth() const override { return inner_->getAllocatedWidth(); }
  int32_t getAllocatedHeight() const override { return inner_->getAllocatedHeight(); }
  int32_t getBytesPerPixel() const override { return inner_->getBytesPerPixel(); }
  int32_t getPitch() const override { return inner_->getPitch(); }
  int32_t getByteSize() const override { return inner_->getByteSize(); }
  void lock() override { inner_->lock(); }
  uint8_t* getRow(int32_t y) override { return inner_->getRow(y); }
  uint32_t getPixel(const TPoint<int>& at) const override { return inner_->getPixel(at); }
  void fill(uint32_t value) override { inner_->fill(value); }
  void clear() override { inner_->clear(); }
  void extendEdges() override { inner_->extendEdges(); }

  // The wrapped surface, to be kept once the decode succeeded.
  const std::shared_ptr<ISurface>& inner() const { return inner_; }
  PictureRefusal refusal() const { return refusal_; }
  // Bytes the last refused picture asked for.
  int64_t requested() const { return requested_; }
  int64_t allowance() const { return allowance_; }

 private:
  std::shared_ptr<ISurface> inner_;
  int64_t allowance_;
  PictureRefusal refusal_ = PictureRefusal::kNone;
  int64_t requested_ = 0;
};

}  // namespace velmora
