#pragma once
// The headless back end: virtual clock, scripted input, windows kept in memory and a
// null audio device. Runs are deterministic.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_input_state.h"
#include "platform/headless/input_script.h"
#include "platform/platform.h"

namespace velmora::platform {

class NullAudioStream;
class WavRecorder;

// The last frame a headless window presented. Its pixels (0xAARRGGBB, tightly packed) are
// copied only when asked for: screenshots come from the screen itself, and copying every
// frame would cost a skipping game a good part of its frame.
struct FrameImage {
  int width = 0;
  int height = 0;
  uint64_t presented = 0;  // frames presented so far
  bool keepPixels = false;
  std::vector<uint32_t> pixels;
};

class HeadlessClock final : public IClock {
 public:
  // Frame k runs at 1000 + floor(k * 50 / 3) ms: 60 frames per second.
  static uint64_t frameTime(uint64_t frame) { return 1000 + frame * 50 / 3; }
  uint32_t now() const override { return static_cast<uint32_t>(frameTime(frame_)); }
  void sleep(uint32_t) override {}
  void setFrame(uint64_t frame) { frame_ = frame; }

 private:
  uint64_t frame_ = 0;
};

class HeadlessWindow final : public IWindow {
 public:
  HeadlessWindow(const WindowDesc& desc, std::shared_ptr<FrameImage> frame);
  void setTitle(const std::string& utf8) override { title_ = utf8; }
  void reshape(int x, int y, int clientWidth, int clientHeight) override;
  Size clientSize() const override { return size_; }
  void setFullScreen(bool on) override { fullScreen_ = on; }
  bool isFullScreen() const override { return fullScreen_; }
  void minimize() override { state_ = State::Minimized; }
  void maximize() override { state_ = State::Maximized; }
  void restore() override { state_ = State::Normal; }
  void showCursor(bool visible) override { cursorVisible_ = visible; }
  void warpCursor(int, int) override {}
  void presentFrame(const uint32_t* pixels, int width, int height, int pitch) override;

  const std::string& title() const { return title_; }
  const FrameImage& lastFrame() const { return *frame_; }
  bool isMinimized() const { return state_ == State::Minimized; }
  bool isMaximized() const { return state_ == State::Maximized; }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  enum class State { Normal, Minimized, Maximized };
  std::string title_;
  Size size_;
  bool fullScreen_ = false;
  State state_ = State::Normal;
  bool cursorVisible_ = true;
  std::shared_ptr<FrameImage> frame_;
};

class HeadlessPlatform final : public IPlatform {
 public:
  HeadlessPlatform(std::vector<ScriptedEvent> script, std::string wavOutput);
  ~HeadlessPlatform() override;

  bool isHeadless() const override { return true; }
  IClock& clock() override { return clock_; }
  void endFrame() override;
  uint64_t frameIndex() const override { return frame_; }

  std::unique_ptr<IWindow> createWindow(const WindowDesc& desc) override;
  Size desktopSize() const override { return {1920, 1080}; }
  bool pollEvent(Event& out) override;

  void messageBox(const std::string& textUtf8, const std::string& captionUtf8,
                  MessageIcon icon) override;
  std::string clipboardText() override { return clipboard_; }
  void setClipboardText(const std::string& utf8) override { clipboard_ = utf8; }
  void setTextInput(bool on, int, int, int, int) override { textInput_ = on; }
  std::unique_ptr<IAudioDevice> openAudio(int sampleRate, AudioPull pull) override;
  IInputDevices* inputDevices() override { return &input_; }

  // The frame most recently presented by any window of this platform; its pixels are kept
  // from the next frame on once keepFrames(true) was called.
  const FrameImage& lastFrame() const { return *frameImage_; }
  void keepFrames(bool keep) { frameImage_->keepPixels = keep; }
  bool textInputOn() const { return textInput_; }
  // True while scripted events are still to be delivered, this frame's or later ones.
  bool inputLeft() const override { return nextScripted_ < script_.size() || !queue_.empty(); }

 private:
  void queueScriptedEvents();

  HeadlessClock clock_;
  uint64_t frame_ = 0;
  std::vector<ScriptedEvent> script_;
  size_t nextScripted_ = 0;
  std::deque<Event> queue_;
  HeadlessInputDevices input_;
  std::shared_ptr<FrameImage> frameImage_ = std::make_shared<FrameImage>();
  std::string clipboard_;
  bool textInput_ = false;
  std::string wavOutput_;
  std::shared_ptr<WavRecorder> recorder_;
  std::vector<std::weak_ptr<NullAudioStream>> audio_;
};

}  // namespace velmora::platform
