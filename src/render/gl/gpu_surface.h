#pragma once
// A surface drawn by the GPU renderer: the pixels live in memory, as the image loaders and
// text write them, and in a texture made from them when the surface is drawn. A render
// target also has a framebuffer object of exactly its size; what the GPU draws into it is
// read back the first time the memory is asked for.

#include <cstdint>
#include <memory>

#include <epoxy/gl.h>

#include "render/memory_surface.h"

namespace velmora {

class CGlDevice;

class CGpuSurface final : public CSurface {
 public:
  explicit CGpuSurface(std::weak_ptr<CGlDevice> device) : device_(std::move(device)) {}
  ~CGpuSurface() override;
  CGpuSurface(const CGpuSurface&) = delete;
  CGpuSurface& operator=(const CGpuSurface&) = delete;

  bool create(int32_t width, int32_t height, int32_t format, bool renderTarget) override;
  // Locking hands the pixels to the caller: they are brought up to date and re-uploaded.
  void lock() override;
  uint8_t* getRow(int32_t y) override;
  uint32_t getPixel(const TPoint<int>& at) const override;
  void fill(uint32_t value) override;
  void clear() override;
  void extendEdges() override;

  // The texture holding the memory pixels (in the device's texture order);
  // 0 when none can be made. Only on the thread of the context.
  GLuint texture();
  // Sets the texture's filter (GL_LINEAR or GL_NEAREST) when it changes; the texture must be
  // bound to the active unit.
  void setFilter(GLint filter);
  // The framebuffer drawing into the texture (render targets only); 0 when none can be made.
  GLuint framebuffer();
  // The GPU drew into the texture: the memory copy is stale until read back.
  void markDrawn();
  // Whether the texture holds pixels that memory does not have yet.
  bool gpuNewer() const { return gpuNewer_; }

 private:
  // Reads the texture back into memory when the GPU has drawn into it.
  void syncFromGpu() const;
  // Drops the names when the context they belong to is gone, or frees them.
  void releaseNames();
  void touch();

  std::weak_ptr<CGlDevice> device_;
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
  uint32_t generation_ = 0;
  GLint filter_ = GL_LINEAR;
  bool cpuNewer_ = true;
  mutable bool gpuNewer_ = false;
};

}  // namespace velmora
