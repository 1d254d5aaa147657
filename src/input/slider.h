#pragma once
// A slider over the game screen: a track picture and a knob picture, the knob dragged with
// the left button (or a finger) along one axis, reporting an integer value in a range.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "display/display_object.h"

namespace velmora {

class CInputBase;
class IDisplayRenderer;
class ILayer;
class ISurface;

class CUISlider final : public CDisplayObject {
 public:
  using SlideCallback = std::function<void(int32_t value)>;
  using Value = std::variant<float, int32_t, std::string, SlideCallback>;
  // "x", "y" (float), "width" or "height" (present: the orientation), "background_path",
  // "controller_path" (string), "var_min", "var_max", "var_now" (int), "onslide".
  using Parameters = std::map<std::string, Value>;
  // Loads a picture file into the surface; true on failure.
  using ImageLoader = std::function<bool(ISurface& surface, const std::string& path)>;

  CUISlider(std::shared_ptr<IDisplayRenderer> renderer, ImageLoader loader, CInputBase& input);
  ~CUISlider() override;

  // True on failure: no orientation, a missing parameter or a picture that cannot be
  // loaded.
  bool setup(const Parameters& parameters);

  void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
  void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;
  uint32_t getDirtyFlags() const override;
  void commitDirtyFlags() override;

  bool isVertical() const { return vertical_; }
  bool isDragging() const { return dragging_; }
  float getTravel() const { return travel_; }
  const std::shared_ptr<ILayer>& getBackground() const { return background_; }
  const std::shared_ptr<ILayer>& getController() const { return controller_; }

 private:
  std::shared_ptr<ILayer> makeLayer(const std::string& path, float x, float y);
  // The value of the knob's place along the track.
  int32_t valueAt(float position) const;

  std::shared_ptr<IDisplayRenderer> renderer_;
  ImageLoader loader_;
  CInputBase* input_;
  bool vertical_ = false;
  std::shared_ptr<ILayer> background_;
  std::shared_ptr<ILayer> controller_;
  float travel_ = 0.0f;
  int32_t minimum_ = 0;
  int32_t range_ = 0;
  SlideCallback onSlide_;
  bool dragging_ = false;
  float lastPosition_ = 0.0f;
};

}  // namespace velmora
