/*
 * Builds a slider from named parameters and drags its knob with the left button. setup picks the
 * orientation, makes the track and knob layers at the same spot and puts the knob at var_now. Each
 * onUpdate maps the pointer into local space, starts a drag only on a press over the track, clamps
 * the knob to the track and reports the value through onslide. The dirty flags of both pictures
 * are merged into the slider's own.
 */
#include "input/slider.h"

#include <cmath>
#include <utility>

#include "display/display_renderer.h"
#include "display/layer.h"
#include "display/surface.h"
#include "input/input_base.h"

namespace velmora {

namespace {
template <typename T>
const T* find(const CUISlider::Parameters& parameters, const char* name) {
  const auto found = parameters.find(name);
  // Answers null both for a missing name and for a value of another type, so a wrong type counts
  // as missing.
  return found == parameters.end() ? nullptr : std::get_if<T>(&found->second);
}
}  // namespace

CUISlider::CUISlider(std::shared_ptr<IDisplayRenderer> renderer, ImageLoader loader,
                     CInputBase& input)
    : renderer_(std::move(renderer)), loader_(std::move(loader)), input_(&input) {}

CUISlider::~CUISlider() = default;

std::shared_ptr<ILayer> CUISlider::makeLayer(const std::string& path, float x, float y) {
  if (!renderer_ || !loader_) return nullptr;
  std::shared_ptr<ISurface> surface = renderer_->createSurface();
  // The loader answers true on failure, so a loaded surface goes on.
  if (!surface || loader_(*surface, path)) return nullptr;
  std::shared_ptr<ILayer> layer = renderer_->createLayer();
  if (!layer) return nullptr;
  layer->setX(x);
  layer->setY(y);
  layer->setSurface(std::move(surface));
  return layer;
}

bool CUISlider::setup(const Parameters& parameters) {
  // Only the presence of a size counts; the sizes come from the pictures.
  if (parameters.count("width") != 0) {
    vertical_ = false;
  } else if (parameters.count("height") != 0) {
    vertical_ = true;
  } else {
    return true;
  }
  const float* x = find<float>(parameters, "x");
  const float* y = find<float>(parameters, "y");
  const std::string* backgroundPath = find<std::string>(parameters, "background_path");
  const std::string* controllerPath = find<std::string>(parameters, "controller_path");
  const int32_t* varMin = find<int32_t>(parameters, "var_min");
  const int32_t* varMax = find<int32_t>(parameters, "var_max");
  const int32_t* varNow = find<int32_t>(parameters, "var_now");
  const SlideCallback* onSlide = find<SlideCallback>(parameters, "onslide");
  if (!x || !y || !backgroundPath || !controllerPath || !varMin || !varMax || !varNow || !onSlide) {
    return true;
  }
  minimum_ = *varMin;
  // var_min 0 and var_max 100 give range 100.
  range_ = *varMax - *varMin;
  onSlide_ = *onSlide;
  background_ = makeLayer(*backgroundPath, *x, *y);
  if (!background_) return true;
  controller_ = makeLayer(*controllerPath, *x, *y);
  if (!controller_) return true;
  // An empty range leaves the knob at the start instead of dividing by zero.
  if (vertical_) {
    travel_ = background_->getHeight() - controller_->getHeight();
    if (range_ != 0) {
      controller_->setY(*y + static_cast<float>(*varNow - minimum_) * travel_ /
                                 static_cast<float>(range_));
    }
  } else {
    // A 200-wide track and a 20-wide knob leave a travel of 180; var_now 50 in range 100 then puts
    // the knob at x + 90.
    travel_ = background_->getWidth() - controller_->getWidth();
    if (range_ != 0) {
      controller_->setX(*x + static_cast<float>(*varNow - minimum_) * travel_ /
                                 static_cast<float>(range_));
    }
  }
  return false;
}

int32_t CUISlider::valueAt(float position) const {
  // A knob as long as the track has nowhere to go: its value is the minimum.
  if (travel_ <= 0.0f) return minimum_;
  // Position 90 with range 100 and travel 180 gives minimum + 50; the result is truncated toward
  // zero.
  return minimum_ +
         static_cast<int32_t>(std::trunc(position * static_cast<float>(range_) / travel_));
}

void CUISlider::onUpdate(const CMatrix2D& world, float, uint32_t) {
  if (!background_ || !controller_) return;
  // Letting go of the button ends the drag before anything else is checked.
  if (!input_->isDown(CInputBase::kKeyLeftButton)) dragging_ = false;
  CMatrix2D inverse;
  if (world.invert(inverse)) return;
  const TPoint<int> pixel = input_->getPointerPixel();
  float lx = 0.0f, ly = 0.0f;
  // Adding 0.5 uses the centre of the pointer's pixel.
  inverse.transform(static_cast<float>(pixel.getX()) + 0.5f,
                    static_cast<float>(pixel.getY()) + 0.5f, lx, ly);
  if (vertical_) {
    // Shifted by half the knob so that the knob centres under the pointer.
    ly -= controller_->getHeight() / 2.0f;
  } else {
    lx -= controller_->getWidth() / 2.0f;
  }
  if (!dragging_) {
    const bool onTrack = lx >= background_->getX() && lx <= background_->getRight() &&
                         ly >= background_->getY() && ly <= background_->getBottom();
    // A drag starts only on the press frame, so a button held down onto the track does not catch
    // the knob.
    if (!input_->isDownEdge(CInputBase::kKeyLeftButton) || !onTrack) return;
    dragging_ = true;
  }
  const float a = vertical_ ? ly : lx;
  // An unmoved pointer does not call onslide again.
  if (a == lastPosition_) return;
  lastPosition_ = a;
  const float start = vertical_ ? background_->getY() : background_->getX();
  const float end = vertical_ ? background_->getBottom() : background_->getRight();
  const float size = vertical_ ? controller_->getHeight() : controller_->getWidth();
  float position = a;
  if (a < start) {
    position = start;
  } else if (a >= start + travel_) {
    // Past the end of the travel the knob is held at the far end of the track.
    position = end - size + 1.0f;
  }
  if (vertical_) {
    controller_->setY(position);
  } else {
    controller_->setX(position);
  }
  // The value comes from the offset from the track start, not from the layer's coordinate.
  if (onSlide_) onSlide_(valueAt(position - start));
}

void CUISlider::onDraw(const CMatrix2D& world, float alpha, uint32_t) {
  if (background_) background_->draw(world, alpha);
  if (controller_) controller_->draw(world, alpha);
}

uint32_t CUISlider::getDirtyFlags() const {
  uint32_t flags = CDisplayObject::getDirtyFlags();
  // The children's flags are merged, so a change to either picture marks the slider dirty.
  if (background_) flags |= background_->getDirtyFlags();
  if (controller_) flags |= controller_->getDirtyFlags();
  return flags;
}

void CUISlider::commitDirtyFlags() {
  CDisplayObject::commitDirtyFlags();
  if (background_) background_->commitDirtyFlags();
  if (controller_) controller_->commitDirtyFlags();
}

}  // namespace velmora
