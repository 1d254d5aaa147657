#include "input/slider.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/layer.h"
#include "display/surface.h"
#include "input/input.h"
#include "render/gdi_renderer.h"

namespace velmora {
namespace {

// Pictures by name: a 200 x 20 track, a 20 x 200 one, a 20 x 20 knob; others fail.
bool loadPicture(ISurface& surface, const std::string& path) {
  if (path == "track") return surface.create(200, 20, 1, false);
  if (path == "vtrack") return surface.create(20, 200, 1, false);
  if (path == "knob") return surface.create(20, 20, 1, false);
  return true;
}

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(renderer_->initializeOffscreen(320, 240)); }

  CUISlider::Parameters parameters(bool vertical, int32_t now) {
    CUISlider::Parameters p;
    p[vertical ? "height" : "width"] = int32_t{0};
    p["x"] = vertical ? 10.0f : 50.0f;
    p["y"] = vertical ? 10.0f : 100.0f;
    p["background_path"] = std::string(vertical ? "vtrack" : "track");
    p["controller_path"] = std::string("knob");
    p["var_min"] = int32_t{0};
    p["var_max"] = int32_t{100};
    p["var_now"] = now;
    p["onslide"] = CUISlider::SlideCallback([this](int32_t v) { values_.push_back(v); });
    return p;
  }

  std::unique_ptr<CUISlider> make() {
    return std::make_unique<CUISlider>(renderer_, loadPicture, input_);
  }

  // One frame: the button as given, the pointer at a window pixel.
  void frame(CUISlider& slider, bool down, int x, int y) {
    input_.keyEvent(CInputBase::kKeyLeftButton, down);
    input_.update(now_ += 17);
    input_.setPointer(TPoint<int>(x, y));
    slider.update(CMatrix2D(), 1.0f);
  }

  std::shared_ptr<CGdiRenderer> renderer_ = std::make_shared<CGdiRenderer>();
  CInput input_{nullptr};
  uint32_t now_ = 1000;
  std::vector<int32_t> values_;
};

TEST_F(SliderTest, ClickOnTheTrackJumpsAndDragsPinAtBothEnds) {
  auto slider = make();
  ASSERT_FALSE(slider->setup(parameters(false, 50)));
  EXPECT_FLOAT_EQ(slider->getTravel(), 180.0f);
  EXPECT_FLOAT_EQ(slider->getController()->getX(), 140.0f);
  // The knob's centre goes under the pointer: 105.5 - 10 = 95.5 on a track from 50.
  frame(*slider, true, 105, 105);
  EXPECT_TRUE(slider->isDragging());
  EXPECT_FLOAT_EQ(slider->getController()->getX(), 95.5f);
  frame(*slider, true, 400, 300);  // dragging goes on off the track
  EXPECT_FLOAT_EQ(slider->getController()->getX(), 230.0f);
  frame(*slider, true, 400, 300);  // the same place reports nothing
  frame(*slider, true, 0, 105);
  EXPECT_FLOAT_EQ(slider->getController()->getX(), 50.0f);
  frame(*slider, false, 150, 105);
  EXPECT_FALSE(slider->isDragging());
  EXPECT_FLOAT_EQ(slider->getController()->getX(), 50.0f);
  EXPECT_EQ(values_, (std::vector<int32_t>{25, 100, 0}));
}

TEST_F(SliderTest, PressesOffTheTrackOrAlreadyHeldDoNotDrag) {
  auto slider = make();
  ASSERT_FALSE(slider->setup(parameters(false, 0)));
  frame(*slider, true, 150, 130);  // below the track
  frame(*slider, true, 150, 105);  // onto it, but the button was pressed before
  // The left half-knob before the track's start does not count as on the track.
  frame(*slider, false, 0, 0);
  frame(*slider, true, 55, 105);
  EXPECT_FALSE(slider->isDragging());
  EXPECT_TRUE(values_.empty());
}

TEST_F(SliderTest, VerticalAndAKnobOutsideTheRange) {
  auto slider = make();
  ASSERT_FALSE(slider->setup(parameters(true, 150)));
  EXPECT_TRUE(slider->isVertical());
  // 10 + 150 x 180 / 100: below the track, until the first drag brings it back.
  EXPECT_FLOAT_EQ(slider->getController()->getY(), 280.0f);
  frame(*slider, true, 15, 110);
  EXPECT_FLOAT_EQ(slider->getController()->getY(), 100.5f);
  EXPECT_EQ(values_, std::vector<int32_t>{50});
}

TEST_F(SliderTest, SetupFailures) {
  const char* required[] = {"x",       "y",       "background_path", "controller_path",
                            "var_min", "var_max", "var_now",         "onslide"};
  for (const char* name : required) {
    CUISlider::Parameters p = parameters(false, 0);
    p.erase(name);
    EXPECT_TRUE(make()->setup(p)) << name;
  }
  CUISlider::Parameters p = parameters(false, 0);
  p.erase("width");
  EXPECT_TRUE(make()->setup(p)) << "no orientation";
  p = parameters(false, 0);
  p["x"] = int32_t{5};  // of the wrong type
  EXPECT_TRUE(make()->setup(p));
  for (const char* path : {"background_path", "controller_path"}) {
    p = parameters(false, 0);
    p[path] = std::string("missing");
    EXPECT_TRUE(make()->setup(p)) << path;
  }
  // An empty range and a knob as long as the track neither divide by zero.
  p = parameters(false, 7);
  p["var_min"] = int32_t{7};
  p["var_max"] = int32_t{7};
  p["controller_path"] = std::string("track");
  auto slider = make();
  ASSERT_FALSE(slider->setup(p));
  EXPECT_FLOAT_EQ(slider->getController()->getX(), 50.0f);
  frame(*slider, true, 200, 105);
  EXPECT_EQ(values_, std::vector<int32_t>{7});
}

}  // namespace
}  // namespace velmora
