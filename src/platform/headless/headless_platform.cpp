// The headless back end.

#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/headless/null_audio.h"

namespace velmora::platform {
namespace {

// Larger sizes are refused rather than allocated: no real window is that big.
constexpr int kMaxWindowSide = 16384;

// Window creation, reshape and presentation all check sizes here: each side must be 1 to
// kMaxWindowSide pixels.
bool validSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxWindowSide && height <= kMaxWindowSide;
}

}  // namespace

HeadlessWindow::HeadlessWindow(const WindowDesc& desc, std::shared_ptr<FrameImage> frame)
    : title_(desc.title), size_{desc.clientWidth, desc.clientHeight}, frame_(std::move(frame)) {}

void HeadlessWindow::reshape(int, int, int clientWidth, int clientHeight) {
  // An invalid size is ignored and the previous size is kept. The position arguments have no
  // effect without a screen.
  if (validSize(clientWidth, clientHeight)) size_ = {clientWidth, clientHeight};
}

void HeadlessWindow::presentFrame(const uint32_t* pixels, int width, int height, int pitch) {
  // A null buffer, an invalid size or a pitch shorter than a row drops the frame without counting
  // it as presented.
  if (pixels == nullptr || !validSize(width, height) || pitch < width) return;
  FrameImage& f = *frame_;
  f.width = width;
  f.height = height;
  ++f.presented;
  // The size and the count change on every frame, but pixels change only while keepPixels is set.
  // Once it is cleared, pixels keeps an older image whose size may differ from width and height.
  if (!f.keepPixels) return;
  f.pixels.resize(static_cast<size_t>(width) * height);
  // Rows are copied one at a time because source rows lie pitch pixels apart while the stored
  // image is packed. With width 3 and pitch 4, source row 1 starts at pixel 4 and lands at pixel
  // 3.
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels + static_cast<size_t>(y) * pitch, width,
                f.pixels.begin() + static_cast<ptrdiff_t>(y) * width);
}

HeadlessPlatform::HeadlessPlatform(std::vector<ScriptedEvent> script, std::string wavOutput)
    : script_(std::move(script)), wavOutput_(std::move(wavOutput)) {
  // Events scripted for frame 0 are queued at once, so the first poll already sees them.
  queueScriptedEvents();
}

HeadlessPlatform::~HeadlessPlatform() {
  // Devices the engine still holds must not record past the platform's life.
  for (auto& weak : audio_)
    if (auto stream = weak.lock()) stream->close();
  if (recorder_) recorder_->close();
}

void HeadlessPlatform::queueScriptedEvents() {
  while (nextScripted_ < script_.size() && script_[nextScripted_].frame <= frame_)
    queue_.push_back(script_[nextScripted_++].event);
}

void HeadlessPlatform::endFrame() {
  // Audio is pulled up to the start of the next frame before the frame advances. Ending frame 0
  // pulls up to frameTime(1) = 1016 ms.
  uint64_t end = HeadlessClock::frameTime(frame_ + 1);
  // Streams whose device was destroyed or closed are dropped here, so audio_ does not grow as
  // devices come and go.
  std::erase_if(audio_, [](const std::weak_ptr<NullAudioStream>& w) {
    auto s = w.lock();
    return !s || !s->isOpen();
  });
  for (auto& weak : audio_)
    if (auto stream = weak.lock()) stream->advanceTo(end);
  ++frame_;
  clock_.setFrame(frame_);
  // A new frame's events are queued only at this point, so polling during frame k never sees
  // events of frame k+1.
  queueScriptedEvents();
}

std::unique_ptr<IWindow> HeadlessPlatform::createWindow(const WindowDesc& desc) {
  WindowDesc d = desc;
  // A zero size means the whole desktop, as for a real window.
  if (d.clientWidth == 0 || d.clientHeight == 0) {
    // A zero width or height makes both sides take the 1920x1080 desktop size.
    d.clientWidth = desktopSize().width;
    d.clientHeight = desktopSize().height;
  }
  if (!validSize(d.clientWidth, d.clientHeight)) return nullptr;
  // The input devices report the size of the window created last, until a Resized event replaces
  // it.
  input_.setClientSize({d.clientWidth, d.clientHeight});
  // Every window shares the one FrameImage, so lastFrame shows whichever window presented most
  // recently.
  return std::make_unique<HeadlessWindow>(d, frameImage_);
}

bool HeadlessPlatform::pollEvent(Event& out) {
  if (queue_.empty()) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
  // Input state follows events only as they are polled, so held keys reflect what the engine has
  // received, not what is still queued.
  input_.observe(out);
  return true;
}

void HeadlessPlatform::messageBox(const std::string& textUtf8, const std::string& captionUtf8,
                                  MessageIcon) {
  std::fprintf(stderr, "%s: %s\n", captionUtf8.c_str(), textUtf8.c_str());
}

std::unique_ptr<IAudioDevice> HeadlessPlatform::openAudio(int sampleRate, AudioPull pull) {
  // Rates outside 8000-384000 Hz are refused with a null device.
  if (sampleRate < 8000 || sampleRate > 384000) return nullptr;
  // The file is opened once; later devices of the same rate append to it.
  if (!wavOutput_.empty() && !recorder_) {
    recorder_ = std::make_shared<WavRecorder>();
    // open returns true on failure. Clearing the path then keeps later devices from trying again.
    if (recorder_->open(wavOutput_, sampleRate)) {
      std::fprintf(stderr, "velmora: cannot write %s\n", wavOutput_.c_str());
      wavOutput_.clear();
      recorder_.reset();
    }
  }
  std::shared_ptr<WavRecorder> recorder;
  // Only devices at the rate the file was opened with are recorded. A 48000 Hz device opened after
  // a 44100 Hz one writes nothing to the file.
  if (recorder_ && recorder_->sampleRate() == sampleRate) recorder = recorder_;
  auto stream = std::make_shared<NullAudioStream>(sampleRate, std::move(pull),
                                                  HeadlessClock::frameTime(frame_), recorder);
  audio_.push_back(stream);
  // The platform holds only a weak reference while the device owns the stream. Destroying the
  // device therefore stops its pulls by the next endFrame.
  return std::make_unique<NullAudioDevice>(std::move(stream));
}

std::unique_ptr<IPlatform> createHeadlessPlatform(const HeadlessOptions& options,
                                                  std::string& error) {
  error.clear();
  std::vector<ScriptedEvent> script;
  if (!options.inputScript.empty()) {
    std::ifstream in(options.inputScript, std::ios::binary);
    if (!in) {
      error = options.inputScript + ": cannot open the input script";
      return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Success is judged by error rather than by the returned list, because a valid script with no
    // events also returns an empty list.
    script = parseInputScript(text.str(), options.inputScript, error);
    if (!error.empty()) return nullptr;
  }
  // Without a script file the platform runs with no scripted input.
  return std::make_unique<HeadlessPlatform>(std::move(script), options.wavOutput);
}

}  // namespace velmora::platform
