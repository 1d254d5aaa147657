#pragma once
// The screen: chooses the renderer, owns the image loaders, the surface manager and the
// root layer, fits the game screen into the back buffer (with bars or cropping) and draws
// one frame in a fixed order.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "display/matrix_2d.h"
#include "display/point.h"

namespace velmora {

class CImageLoaders;
class CSurfaceManager;
class CFileFactory;
class CVelmoraLayer;
class IDisplayObject;
class IGraphicsRenderer;
class ILayer;
class ISurface;
namespace platform {
class IWindow;
}  // namespace platform
using platform::IWindow;

class CScreen {
 public:
  using RendererFactory = std::function<std::shared_ptr<IGraphicsRenderer>()>;
  using ObjectMap = std::map<std::string, std::shared_ptr<IDisplayObject>>;

  // Images are read through files (the engine's factory: loose files first, then pack
  // archives); none means loose files only.
  explicit CScreen(std::shared_ptr<CFileFactory> files = nullptr);
  CScreen(const CScreen&) = delete;
  CScreen& operator=(const CScreen&) = delete;
  ~CScreen();

  // A GPU renderer to try first (unless software is forced); none means software only.
  void setGpuRendererFactory(RendererFactory factory) { gpuFactory_ = std::move(factory); }
  // Whether the software renderer is forced ("fsr" argument or "ini.ForceSoftwareRender"),
  // so the window needs no OpenGL.
  static bool softwareForced();
  // Whether a window should be made for OpenGL: software is not forced, and there is a
  // graphics device for it (or VELMORA_FORCE_GPU=1 asks for the GPU renderer anyway).
  static bool openGlWanted();
  // Chooses and starts the renderer and builds everything the screen owns; true on failure.
  // The GPU renderer is tried first; when it cannot be used the reason is kept for the log.
  bool initialize(IWindow* window);
  // Why the GPU renderer was not used (empty when it was, or was not tried); taken once.
  std::string takeRendererNote();
  // Uses the given, already initialised renderer (tests and off-screen runs).
  bool initialize(std::shared_ptr<IGraphicsRenderer> renderer);
  // Recomputes the fit of the screen into the back buffer.
  void updateScreenFit();
  // Draws and presents one frame, or skips it under power saving when nothing changed.
  void drawFrame();
  void flip();
  void capture(ISurface& surface);

  const std::shared_ptr<IGraphicsRenderer>& getRenderer() const { return renderer_; }
  const std::shared_ptr<CImageLoaders>& getImageLoaders() const { return loaders_; }
  const std::shared_ptr<CSurfaceManager>& getSurfaceManager() const { return surfaces_; }
  // Where the surface manager tells refused pictures (kept for a manager built later).
  void setImageLog(std::function<void(const std::string&)> log);
  const std::shared_ptr<CVelmoraLayer>& getRootLayer() const { return root_; }
  int32_t getScreenWidth() const { return screenWidth_; }
  int32_t getScreenHeight() const { return screenHeight_; }
  const CMatrix2D& getScreenMatrix() const { return screenMatrix_; }
  int32_t getPowerSaving() const { return powerSaving_; }
  void setPowerSaving(int32_t state) { powerSaving_ = state; }
  // Whether the last drawFrame drew (false when power saving skipped it).
  bool lastFrameDrawn() const { return lastFrameDrawn_; }
  uint64_t getFramesDrawn() const { return framesDrawn_; }

  // Pointer mapping: screen = (back-buffer position - offset) x reciprocal scale.
  float getPointerScale() const { return pointerScale_; }
  float getPointerOffsetX() const { return pointerOffsetX_; }
  float getPointerOffsetY() const { return pointerOffsetY_; }
  TPoint<int> mapPointer(const TPoint<int>& backBuffer) const;
  bool sideBarsShown() const { return sideShown_; }
  const std::shared_ptr<ILayer>& getSideLayer(int index) const { return sideLayers_[index & 1]; }

  // Message layers by name (drawn above the tree, in name order); "" is the default slot.
  ObjectMap& getMessageLayers() { return messageLayers_; }
  ObjectMap& getOverlays() { return overlays_; }
  void setCaret(std::shared_ptr<IDisplayObject> caret) { caret_ = std::move(caret); }
  void setOverlayCallback(int index, std::function<void()> callback) {
    overlayCallbacks_[index & 1] = std::move(callback);
  }
  // Transition hooks: whether one runs, and how it draws the frame instead of the tree.
  void setTransitionHooks(std::function<bool()> running,
                          std::function<void(const CMatrix2D&)> draw) {
    transitionRunning_ = std::move(running);
    transitionDraw_ = std::move(draw);
  }
  const std::shared_ptr<ILayer>& getTransitionLayer() const { return transitionLayer_; }

 private:
  bool build();
  bool nothingChanged() const;
  void fillSideSurface(int32_t width, int32_t height);

  std::shared_ptr<CFileFactory> files_;
  RendererFactory gpuFactory_;
  std::shared_ptr<IGraphicsRenderer> renderer_;
  std::shared_ptr<CImageLoaders> loaders_;
  std::shared_ptr<CSurfaceManager> surfaces_;
  std::function<void(const std::string&)> imageLog_;
  std::string rendererNote_;
  std::shared_ptr<CVelmoraLayer> root_;
  std::shared_ptr<ILayer> transitionLayer_;
  std::shared_ptr<ISurface> transitionSurface_;
  std::shared_ptr<ILayer> sideLayers_[2];
  std::shared_ptr<ISurface> sideSurface_;
  std::shared_ptr<ISurface> sidePicture_;
  ObjectMap messageLayers_;
  ObjectMap overlays_;
  std::shared_ptr<IDisplayObject> caret_;
  std::function<void()> overlayCallbacks_[2];
  std::function<bool()> transitionRunning_;
  std::function<void(const CMatrix2D&)> transitionDraw_;
  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
  bool sideCut_ = false;
  bool sideShown_ = false;
  CMatrix2D screenMatrix_;
  float pointerScale_ = 1.0f;
  float pointerOffsetX_ = 0.0f;
  float pointerOffsetY_ = 0.0f;
  int32_t powerSaving_ = 0;
  uint64_t framesDrawn_ = 0;
  bool lastFrameDrawn_ = false;
};

}  // namespace velmora
