// Input scripts drive the headless platform; its polled state reaches the role queries.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/velmora_input.h"
#include "input/velmora_key_config.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/input_script.h"

namespace velmora {
namespace {

using platform::EventType;

class ScriptedInput {
 public:
  explicit ScriptedInput(const std::string& script)
      : platform_(parse(script), ""), input_(platform_.inputDevices()), config_(&input_) {
    platform::WindowDesc desc;
    desc.clientWidth = 320;
    desc.clientHeight = 240;
    window_ = platform_.createWindow(desc);
  }

  // Runs `frames` frames the way the main window does: the frame's events first (a wheel
  // notch goes to the input), then the input update, then `ask` for that frame.
  std::vector<std::string> run(int frames, const std::function<std::string()>& ask) {
    std::vector<std::string> seen;
    for (int i = 0; i < frames; ++i) {
      platform::Event event;
      while (platform_.pollEvent(event)) {
        if (event.type == EventType::Wheel) input_.wheel(event.delta);
      }
      input_.update(platform_.clock().now());
      seen.push_back(ask());
      platform_.endFrame();
    }
    return seen;
  }

  CVelmoraInput& input() { return input_; }
  CVelmoraKeyConfig& config() { return config_; }

 private:
  static std::vector<platform::ScriptedEvent> parse(const std::string& script) {
    std::string error;
    auto events = platform::parseInputScript(script, "in.txt", error);
    EXPECT_EQ(error, "");
    return events;
  }

  platform::HeadlessPlatform platform_;
  std::unique_ptr<platform::IWindow> window_;
  CVelmoraInput input_;
  CVelmoraKeyConfig config_;
};

std::string mark(bool on) { return on ? "x" : "."; }

TEST(ScriptedInput, ClickDecidesOnItsFrameAtItsPosition) {
  ScriptedInput run("1 click 40 30\n");
  const auto seen = run.run(4, [&run] {
    std::string out = mark(run.config().roleTriggered(0));
    out += mark(run.input().isDown(1));
    const TPoint<float> p = run.input().getPointer();
    return out + " " + std::to_string(static_cast<int>(p.getX())) + "," +
           std::to_string(static_cast<int>(p.getY()));
  });
  // No pointer before the first move; the press is seen on the click's frame only.
  EXPECT_EQ(seen, (std::vector<std::string>{".. -1,-1", "xx 40,30", ".. 40,30", ".. 40,30"}));
}

TEST(ScriptedInput, KeysHeldAndTapped) {
  ScriptedInput run(
      "1 key 13\n"
      "2 keydown 17\n"
      "5 keyup 17\n"
      "6 keydown 260\n");
  const auto seen = run.run(8, [&run] {
    std::string out = mark(run.config().roleTriggered(0));
    out += mark(run.config().roleHeld(14));
    return out + mark(run.input().isDown(260));
  });
  EXPECT_EQ(seen,
            (std::vector<std::string>{"...", "x..", ".x.", ".x.", ".x.", "...", "..x", "..x"}));
}

TEST(ScriptedInput, WheelNotchGoesToTheFirstRoleThatAsks) {
  ScriptedInput run(
      "1 wheel down\n"
      "2 wheel up\n");
  // Each frame asks the backlog's newer-page role before proceeding, then the older-page
  // role: the notch towards the reader is taken by role 8, the one away by role 7.
  const auto seen = run.run(3, [&run] {
    CVelmoraKeyConfig& config = run.config();
    std::string out = mark(config.roleTriggered(8));
    out += mark(config.roleTriggered(0));
    return out + mark(config.roleTriggered(7));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"...", "x..", "..x"}));
}

TEST(ScriptedInput, UnaskedNotchWaitsForItsRole) {
  ScriptedInput run("1 wheel down\n");
  std::vector<std::string> seen = run.run(3, [&run] { return mark(run.input().isUpEdge(137)); });
  EXPECT_EQ(seen, (std::vector<std::string>{".", ".", "."}));
  EXPECT_TRUE(run.config().roleTriggered(0)) << "the notch stays until a down query";
}

}  // namespace
}  // namespace velmora
