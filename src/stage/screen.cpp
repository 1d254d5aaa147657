/*
 * Builds and drives the game screen. initialize picks a GPU renderer when allowed and otherwise
 * falls back to the software one; build then creates the loaders, the surface manager, the root
 * container and the transition and side-bar layers. updateScreenFit turns the back-buffer and
 * screen sizes into one scale-and-offset matrix, which both drawing and pointer mapping use.
 * drawFrame composes each frame in a fixed order, and flip re-arms power saving.
 */
#include "stage/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/dynamic_variables.h"
#include "display/surface.h"
#include "display/velmora_layer.h"
#include "file/file.h"
#include "image/image_loaders.h"
#include "image/jpg.h"
#include "image/png.h"
#include "image/psd_loader.h"
#include "platform/graphics_device.h"
#include "platform/platform.h"
#include "render/gdi_renderer.h"
#include "render/gpu_renderer_factory.h"
#include "render/graphics_renderer.h"
#include "render/memory_surface.h"
#include "stage/surface_manager.h"

namespace velmora {

// A null factory is replaced by a default one, so files_ is never null when build hands it to the
// image loaders.
CScreen::CScreen(std::shared_ptr<CFileFactory> files)
    : files_(files ? std::move(files) : std::make_shared<CFileFactory>()) {}

CScreen::~CScreen() = default;

// The "fsr" key only has to be present in the argument map; its value is not read.
bool CScreen::softwareForced() {
  const CDynamicVariables& config = CDynamicVariables::instance();
  return config.getMap("ApplicationArguments").count("fsr") != 0 ||
         config.getBool("ini.ForceSoftwareRender");
}

bool CScreen::openGlWanted() {
  // Without a graphics device OpenGL could only rasterise on the CPU, slower than the
  // software renderer, and its driver takes a few hundred milliseconds to load.
  const bool gpuForced = platform::environment(kForceGpuVariable).value_or("") == "1";
  return !softwareForced() && (gpuForced || platform::hasGraphicsDevice());
}

// Returns true on failure. A set GPU factory replaces the platform probe, and a factory renderer
// whose initialize fails is dropped so the software path takes over. rendererNote_ is only set on
// the platform path, when no GPU renderer results.
bool CScreen::initialize(IWindow* window) {
  std::shared_ptr<IGraphicsRenderer> renderer;
  if (!softwareForced()) {
    if (gpuFactory_) {
      renderer = gpuFactory_();
      if (renderer && renderer->initialize(window)) renderer.reset();
    } else if (window && !(platform::hasCurrent() && platform::current().isHeadless())) {
      // Headless runs draw in memory with the software renderer; a window tries the GPU
      // when it was made for OpenGL (not on machines without a graphics device).
      std::string why = "no graphics device for OpenGL, which would rasterise on the CPU";
      if (window->hostsOpenGl()) renderer = createGpuRenderer(window, why);
      if (!renderer) rendererNote_ = "GPU renderer not used, drawing in software: " + why;
    }
  }
  // Every path without a GPU renderer ends here; only a failing software initialize makes the
  // whole call fail.
  if (!renderer) {
    auto software = std::make_shared<CGdiRenderer>();
    if (software->initialize(window)) return true;
    renderer = software;
  }
  return initialize(std::move(renderer));
}

// Swapping with an empty string clears the note, so a second call returns empty.
std::string CScreen::takeRendererNote() {
  std::string note;
  note.swap(rendererNote_);
  return note;
}

bool CScreen::initialize(std::shared_ptr<IGraphicsRenderer> renderer) {
  if (!renderer) return true;
  renderer_ = std::move(renderer);
  return build();
}

// Configured sizes of zero or less fall back to the renderer's size, so an unconfigured screen
// equals the back buffer and updateScreenFit keeps the identity matrix.
bool CScreen::build() {
  const CDynamicVariables& config = CDynamicVariables::instance();
  screenWidth_ = config.getInt("ini.Width");
  screenHeight_ = config.getInt("ini.Height");
  if (screenWidth_ <= 0) screenWidth_ = renderer_->getWidth();
  if (screenHeight_ <= 0) screenHeight_ = renderer_->getHeight();
  sideCut_ = config.getBool("ini.SideCut");

  loaders_ = std::make_shared<CImageLoaders>(files_);
  loaders_->addLoader(std::make_shared<CPng>());
  loaders_->addLoader(std::make_shared<CJpg>());
  loaders_->addLoader(std::make_shared<CPsdLoader>());
  surfaces_ =
      std::make_shared<CSurfaceManager>(renderer_, loaders_, config.getInt("ini.SurfaceCacheSize"));
  // The log is attached before the side picture loads, so a refused side picture is already
  // reported.
  surfaces_->setLog(imageLog_);
  root_ = CVelmoraLayer::createContainer(renderer_);

  transitionLayer_ = renderer_->createLayer();
  transitionSurface_ = renderer_->createSurface();
  // If creating the transition surface fails, build stops here and the side layers and side
  // picture are never set up.
  if (transitionSurface_->create(screenWidth_, screenHeight_, kSurfaceRgb32, true)) return true;
  transitionLayer_->setSurface(transitionSurface_);
  sideSurface_ = renderer_->createSurface();
  for (auto& side : sideLayers_) {
    side = renderer_->createLayer();
    side->setVisible(false);
  }

  const std::string picture = config.getString("ini.SidePicture");
  if (!picture.empty()) sidePicture_ = surfaces_->load(picture);
  updateScreenFit();
  // operator[] inserts a null entry for the default name; drawFrame and nothingChanged skip null
  // layers until one is assigned.
  messageLayers_[""];  // the default message layer's slot
  powerSaving_ = config.getInt("ini.PowerSaving");
  return false;
}

void CScreen::setImageLog(std::function<void(const std::string&)> log) {
  imageLog_ = std::move(log);
  if (surfaces_) surfaces_->setLog(imageLog_);
}

// The bar is filled black, then the side picture is copied to its top-left corner, clipped to the
// bar size. Grey bytes spread into three channels: 0x80 times 0x010101 is 0x808080, made opaque as
// 0xFF808080. Other formats are read as four bytes per pixel.
void CScreen::fillSideSurface(int32_t width, int32_t height) {
  if (sideSurface_->create(width, height, kSurfaceRgb32, false)) return;
  sideSurface_->fill(0xFF000000u);
  if (!sidePicture_) return;
  const int32_t w = std::min(width, sidePicture_->getWidth());
  const int32_t h = std::min(height, sidePicture_->getHeight());
  const bool grey = sidePicture_->getFormat() == kSurfaceGray8;
  for (int32_t y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(sideSurface_->getRow(y));
    const uint8_t* in = sidePicture_->getRow(y);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t px;
      if (grey) {
        px = 0xFF000000u | (uint32_t{in[x]} * 0x010101u);
      } else {
        std::memcpy(&px, in + x * 4, 4);
        px |= 0xFF000000u;
      }
      out[x] = px;
    }
  }
}

// Example: back buffer 1920x1200 and screen 1280x720 give sx 1.5 and sy about 1.667. With bars the
// smaller factor 1.5 is used, so offY is (1200 - 1080) / 2 = 60, and 60-pixel bars go top and
// bottom. With side cut, 1.667 gives offX of about -107, which crops the sides.
void CScreen::updateScreenFit() {
  const float bw = static_cast<float>(renderer_->getWidth());
  const float bh = static_cast<float>(renderer_->getHeight());
  const float sx = bw / static_cast<float>(std::max(1, screenWidth_));
  const float sy = bh / static_cast<float>(std::max(1, screenHeight_));
  sideShown_ = false;
  for (auto& side : sideLayers_) side->setVisible(false);
  if (sx == 1.0f && sy == 1.0f) {
    screenMatrix_ = CMatrix2D();
    pointerScale_ = 1.0f;
    pointerOffsetX_ = pointerOffsetY_ = 0.0f;
    return;
  }
  // Bars fit the whole screen with the smaller factor; side cut fills with the larger.
  const bool useX = sideCut_ ? sx > sy : sx < sy;
  const float scale = useX ? sx : sy;
  float offX = 0.0f, offY = 0.0f;
  if (useX) {
    offY = (bh - static_cast<float>(screenHeight_) * scale) / 2.0f;
  } else {
    offX = (bw - static_cast<float>(screenWidth_) * scale) / 2.0f;
  }
  screenMatrix_ = CMatrix2D(scale, 0.0f, offX, 0.0f, scale, offY);
  pointerScale_ = 1.0f / scale;
  pointerOffsetX_ = offX;
  pointerOffsetY_ = offY;
  // Bars only appear without side cut and when the factors differ; the side layers were hidden
  // above.
  if (sideCut_ || sx == sy) return;
  const int32_t thickness = static_cast<int32_t>(std::lround(useX ? offY : offX));
  if (thickness <= 0) return;
  const int32_t iw = renderer_->getWidth(), ih = renderer_->getHeight();
  if (useX) {
    fillSideSurface(iw, thickness);
    sideLayers_[0]->setX(0.0f);
    sideLayers_[0]->setY(0.0f);
    sideLayers_[1]->setX(0.0f);
    sideLayers_[1]->setY(static_cast<float>(ih - thickness));
  } else {
    fillSideSurface(thickness, ih);
    sideLayers_[0]->setX(0.0f);
    sideLayers_[0]->setY(0.0f);
    sideLayers_[1]->setX(static_cast<float>(iw - thickness));
    sideLayers_[1]->setY(0.0f);
  }
  for (auto& side : sideLayers_) {
    side->setSurface(sideSurface_);
    side->addDirtyFlags(0x04);
    side->setVisible(true);
  }
  sideShown_ = true;
}

// Inverse of screenMatrix_: with offY 60 and scale 1.5, back-buffer (960, 660) maps to (640, 400).
// floor keeps points in the bars negative rather than truncating them toward zero.
TPoint<int> CScreen::mapPointer(const TPoint<int>& at) const {
  const float x = (static_cast<float>(at.getX()) - pointerOffsetX_) * pointerScale_;
  const float y = (static_cast<float>(at.getY()) - pointerOffsetY_) * pointerScale_;
  return TPoint<int>(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

// Side bars and the caret are not checked, so their changes alone never force a skipped frame to
// draw.
bool CScreen::nothingChanged() const {
  if (root_->getDirtyFlags() != 0 || root_->isChanged(false)) return false;
  if (transitionRunning_ && transitionRunning_()) return false;
  for (const auto& [name, object] : overlays_) {
    if (object && object->getDirtyFlags() != 0) return false;
  }
  for (const auto& [name, layer] : messageLayers_) {
    if (layer && layer->getDirtyFlags() != 0) return false;
  }
  return true;
}

// powerSaving_ 0 always draws. 2, set by flip, draws once and drops to 1. 1 skips frames once two
// have been drawn and nothing changed. Order: tree or transition, then side bars with the identity
// matrix, overlays, visible message layers in name order, the caret, and the callbacks.
void CScreen::drawFrame() {
  lastFrameDrawn_ = false;
  if (!renderer_) return;
  if (powerSaving_ == 2) {
    powerSaving_ = 1;
  } else if (powerSaving_ == 1 && framesDrawn_ >= 2 && nothingChanged()) {
    return;
  }
  renderer_->beginFrame();
  // Every frame is composited from scratch in software, so the buffer is always cleared.
  renderer_->setRenderTarget(nullptr);
  renderer_->clear();
  // A running transition draws instead of the tree, so the tree's dirty flags stay uncommitted
  // during it.
  if (transitionRunning_ && transitionRunning_() && transitionDraw_) {
    transitionDraw_(screenMatrix_);
  } else {
    root_->draw(screenMatrix_, 1.0f);
    root_->commitDirtyFlags();
  }
  for (const auto& side : sideLayers_) {
    if (!sideShown_) break;
    side->draw(CMatrix2D(), 1.0f);
    side->commitDirtyFlags();
  }
  for (const auto& [name, object] : overlays_) {
    if (!object) continue;
    object->draw(screenMatrix_, 1.0f);
    object->commitDirtyFlags();
  }
  for (const auto& [name, layer] : messageLayers_) {
    if (!layer || !layer->getVisible()) continue;
    layer->draw(screenMatrix_, 1.0f);
    layer->commitDirtyFlags();
  }
  if (caret_) {
    caret_->draw(screenMatrix_, 1.0f);
    caret_->commitDirtyFlags();
  }
  for (const auto& callback : overlayCallbacks_) {
    if (callback) callback();
  }
  renderer_->endFrame();
  ++framesDrawn_;
  lastFrameDrawn_ = true;
}

// flip only sets state 2 while power saving is on, so the frame after a flip always draws.
void CScreen::flip() {
  if (root_) root_->flip();
  if (powerSaving_ != 0) powerSaving_ = 2;
}

void CScreen::capture(ISurface& surface) {
  if (renderer_) renderer_->capture(surface);
}

}  // namespace velmora
