// The SDL back end.

#include "platform/sdl/sdl_platform.h"

#include <algorithm>
#include <cstdio>

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_window.h"

namespace velmora::platform {

// The 64-bit tick count is cut to 32 bits, so the value wraps about every 49.7 days.
uint32_t SdlClock::now() const {
  // Starting near 1000 keeps 0 free as the engine's "not started" value.
  auto ms = static_cast<uint32_t>(SDL_GetTicks64() + 1000);
  // Once it wraps, a result of exactly 0 (ticks of 2^32-1000) is returned as 1, so the reserved
  // value never appears.
  return ms == 0 ? 1 : ms;
}

std::unique_ptr<SdlPlatform> SdlPlatform::create() {
  // Closing the window is a request the game may refuse, not an application quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A window that loses focus is not minimised by SDL.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Software frames go to the window system's framebuffer as they are: SDL would otherwise
  // back window surfaces with a GPU texture, loading the GL driver before the first frame.
  // The environment variable of the same name still overrides this.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // On failure no platform exists, so the destructor, and with it SDL_Quit, never runs.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "velmora: cannot start SDL: %s\n", SDL_GetError());
    return nullptr;
  }
  // The IME stays off until a text field asks for it.
  SDL_StopTextInput();
  return std::make_unique<SdlPlatform>();
}

SdlPlatform::~SdlPlatform() {
  // Windows and audio devices that outlive the platform have their SDL objects freed here, before
  // SDL_Quit makes those handles invalid.
  resources_->releaseAll();
  SDL_Quit();
}

std::unique_ptr<IWindow> SdlPlatform::createWindow(const WindowDesc& desc) {
  auto window = SdlWindow::create(desc, resources_);
  // Only a window that was created replaces the remembered id. That id gives the parent for
  // message boxes, the display for desktopSize and the fallback window for touch events.
  if (window) windowId_ = window->id();
  return window;
}

Size SdlPlatform::desktopSize() const {
  int display = 0;
  // With no window, or when SDL reports -1 for the display index, display 0 is used.
  if (SDL_Window* window = lastWindow()) display = std::max(0, SDL_GetWindowDisplayIndex(window));
  SDL_Rect bounds{};
  // An empty size means the display bounds could not be read.
  if (SDL_GetDisplayBounds(display, &bounds) != 0) return {};
  return {bounds.w, bounds.h};
}

bool SdlPlatform::pollEvent(Event& out) {
  SDL_Event e;
  // Events that translate rejects are dropped, not left in the queue. The loop ends only on a
  // usable event or an empty queue.
  while (SDL_PollEvent(&e)) {
    // Cleared each time so that fields set by a rejected event do not carry over.
    out = Event{};
    if (translate(e, out)) return true;
  }
  return false;
}

bool SdlPlatform::translate(const SDL_Event& e, Event& out) const {
  switch (e.type) {
    case SDL_QUIT:  // a signal such as Ctrl+C in the terminal
      out.type = EventType::Quit;
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out.key = virtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
      // A key with no engine code (0) is skipped.
      if (out.key == 0) return false;
      out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
      out.repeat = e.key.repeat != 0;
      return true;
    case SDL_MOUSEMOTION:
      out.type = EventType::PointerMove;
      out.x = e.motion.x;
      out.y = e.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.button = mouseButtonFromSdl(e.button.button);
      // A button with no engine code (0) is skipped.
      if (out.button == 0) return false;
      out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
      out.x = e.button.x;
      out.y = e.button.y;
      return true;
    case SDL_MOUSEWHEEL: {
      int notches = e.wheel.y;
      // Flipped (natural) scrolling is turned back so a delta keeps one sense. For example y=1
      // flipped gives -1.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      // Wheel events with no vertical movement, such as horizontal scrolling, are dropped.
      if (notches == 0) return false;
      out.type = EventType::Wheel;
      out.delta = notches;
      return true;
    }
    case SDL_TEXTINPUT:
      out.type = EventType::TextInput;
      out.text = e.text.text;
      return true;
    case SDL_TEXTEDITING:
      out.type = EventType::TextComposition;
      out.text = e.edit.text;
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      SDL_Window* window = SDL_GetWindowFromID(e.tfinger.windowID);
      // A finger event from an unknown window falls back to the last window. With no window at
      // all, w and h stay 0 and the position becomes 0,0.
      if (window == nullptr) window = lastWindow();
      int w = 0, h = 0;
      if (window != nullptr) SDL_GetWindowSize(window, &w, &h);
      // SDL gives positions normalised to the window; the engine wants client pixels.
      out.type = e.type == SDL_FINGERDOWN ? EventType::TouchDown
                 : e.type == SDL_FINGERUP ? EventType::TouchUp
                                          : EventType::TouchMove;
      // Truncated toward zero. For example x=0.5 in an 800-wide window gives 400.
      out.x = static_cast<int>(e.tfinger.x * static_cast<float>(w));
      out.y = static_cast<int>(e.tfinger.y * static_cast<float>(h));
      out.touchId = static_cast<int64_t>(e.tfinger.fingerId);
      return true;
    }
    case SDL_WINDOWEVENT:
      // This first pass only marks the picture stale so the next frame is drawn whole. It returns
      // nothing, so RESTORED, EXPOSED and SIZE_CHANGED still yield events in the second switch.
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          if (SdlWindow* window = SdlWindow::fromId(e.window.windowID)) window->markStale();
          break;
        default:
          break;
      }
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          out.type = EventType::CloseRequest;
          return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
          out.type = EventType::MaximizeRequest;
          return true;
        case SDL_WINDOWEVENT_MINIMIZED:
          out.type = EventType::MinimizeRequest;
          return true;
        case SDL_WINDOWEVENT_RESTORED:
          out.type = EventType::RestoreRequest;
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.type = EventType::FocusGained;
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.type = EventType::FocusLost;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          out.type = EventType::Exposed;
          return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.type = EventType::Resized;
          // For SIZE_CHANGED, data1 and data2 hold the new client width and height.
          out.x = e.window.data1;
          out.y = e.window.data2;
          return true;
        default:
          // Other window events, such as moves and mouse enter or leave, are dropped.
          return false;
      }
    default:
      return false;
  }
}

void SdlPlatform::messageBox(const std::string& textUtf8, const std::string& captionUtf8,
                             MessageIcon icon) {
  Uint32 flags = 0;
  switch (icon) {
    case MessageIcon::None:
      break;
    case MessageIcon::Information:
      flags = SDL_MESSAGEBOX_INFORMATION;
      break;
    case MessageIcon::Warning:
      flags = SDL_MESSAGEBOX_WARNING;
      break;
    case MessageIcon::Error:
      flags = SDL_MESSAGEBOX_ERROR;
      break;
  }
  // With no window, the box is shown without a parent; its result is ignored.
  SDL_ShowSimpleMessageBox(flags, captionUtf8.c_str(), textUtf8.c_str(), lastWindow());
}

std::string SdlPlatform::clipboardText() {
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return {};
  std::string result(text);
  // SDL allocates the text; it is copied into the string before being freed.
  SDL_free(text);
  return result;
}

void SdlPlatform::setClipboardText(const std::string& utf8) { SDL_SetClipboardText(utf8.c_str()); }

void SdlPlatform::setTextInput(bool on, int x, int y, int w, int h) {
  if (!on) {
    SDL_StopTextInput();
    return;
  }
  SDL_Rect rect{x, y, w, h};
  // The rectangle is set before text input starts, so the input method knows where the field is.
  SDL_SetTextInputRect(&rect);
  SDL_StartTextInput();
}

std::unique_ptr<IAudioDevice> SdlPlatform::openAudio(int sampleRate, AudioPull pull) {
  // The registry lets the device's SDL objects be freed before SDL_Quit even if the device
  // outlives the platform.
  return SdlAudioDevice::open(sampleRate, std::move(pull), resources_);
}

// Null when SDL cannot start.
std::unique_ptr<IPlatform> createSdlPlatform() { return SdlPlatform::create(); }

}  // namespace velmora::platform
