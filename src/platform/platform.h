#pragma once
// The engine's only way to the operating system: clock, window, events, dialogs,
// folders, single-instance lock, audio device and font discovery. Two back ends
// implement it: SDL (players) and headless (tests, automation).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

// Key codes are Windows virtual-key numbers (Enter 13, Esc 27, Space 32, arrows 37-40,
// digits 48-57, letters 65-90, F1-F12 112-123, Shift 16, Ctrl 17, Alt 18).
// Mouse buttons: 1 left, 2 right, 4 middle.
enum MouseButton : int { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4 };

enum class EventType {
  KeyDown,
  KeyUp,
  PointerMove,      // x, y in client pixels
  ButtonDown,       // button, x, y
  ButtonUp,         // button, x, y
  Wheel,            // delta: +1 per notch up, -1 per notch down
  TextInput,        // text (UTF-8), committed
  TextComposition,  // text (UTF-8), the composition in progress
  TouchDown,        // touchId, x, y
  TouchMove,
  TouchUp,
  CloseRequest,
  MaximizeRequest,
  MinimizeRequest,
  RestoreRequest,
  FocusGained,
  FocusLost,
  Resized,  // x, y = new client width, height
  Exposed,  // the window must be repainted
  // Headless input script commands the application handles itself.
  Screenshot,     // text = file to write
  DumpVariables,  // text = file to write
  Quit,
  DialogAnswer,  // button 1 OK, 0 Cancel; text = what goes into the dialog's text field
};

struct Event {
  EventType type = EventType::Exposed;
  int key = 0;
  int button = 0;
  int x = 0;
  int y = 0;
  int delta = 0;
  int64_t touchId = 0;
  bool repeat = false;  // KeyDown sent again by the keyboard's auto-repeat
  std::string text;
};

enum class WindowStyle { Frameless, Resizable, Fixed };

// An x or y with this value places the window centred on that axis.
constexpr int kCentredPosition = 2147483647;

struct WindowDesc {
  std::string title;  // UTF-8
  int clientWidth = 800;
  int clientHeight = 600;
  WindowStyle style = WindowStyle::Fixed;
  bool centred = true;  // else x, y give the client origin
  int x = 0;
  int y = 0;
  bool visible = true;
  bool openGl = false;  // the window will host the GL renderer's context
};

struct Size {
  int width = 0;
  int height = 0;
};

class IWindow {
 public:
  virtual ~IWindow() = default;
  virtual void setTitle(const std::string& utf8) = 0;
  virtual void reshape(int x, int y, int clientWidth, int clientHeight) = 0;
  virtual Size clientSize() const = 0;
  virtual void setFullScreen(bool on) = 0;  // on the display nearest the window
  virtual bool isFullScreen() const = 0;
  virtual void minimize() = 0;
  virtual void maximize() = 0;
  virtual void restore() = 0;
  virtual void showCursor(bool visible) = 0;
  virtual void warpCursor(int x, int y) = 0;
  // Shows a frame of 0xAARRGGBB pixels (pitch in pixels) scaled to the client area.
  virtual void presentFrame(const uint32_t* pixels, int width, int height, int pitch) = 0;
  // For the GL renderer: make its context current / swap. False when unsupported.
  virtual bool makeGlContextCurrent() { return false; }
  // Whether the window was made with an OpenGL visual (WindowDesc::openGl).
  virtual bool hostsOpenGl() const { return false; }
  virtual void swapGl() {}
  // Drops the GL context (the renderer went back to software frames, or lost its context).
  virtual void releaseGlContext() {}
};

// The first joystick's standard record: axes X, Y, Z, Rx, Ry, Rz and two sliders in
// -1000..1000, four point-of-view hats in hundredths of a degree (0xFFFF in the low 16 bits
// when centred) and 32 buttons (high bit set while pressed).
struct JoystickState {
  static constexpr uint32_t kHatCentred = 0xFFFF;
  int32_t axes[8] = {};
  uint32_t hats[4] = {kHatCentred, kHatCentred, kHatCentred, kHatCentred};
  uint8_t buttons[32] = {};
};

// Polled input of the game window (the last window made), as of the last pollEvent.
class IInputDevices {
 public:
  virtual ~IInputDevices() = default;
  // The game window has the keyboard focus.
  virtual bool windowInFront() const = 0;
  // Which virtual keys and mouse buttons (1 left, 2 right, 4 middle, 5 and 6 the side
  // buttons) are held now; index = code, non-zero = down.
  virtual void keyStates(uint8_t (&down)[256]) const = 0;
  // The system reports the left and right buttons swapped (a left-handed mouse).
  virtual bool mouseButtonsSwapped() const { return false; }
  // The pointer in the game window's client pixels (may lie outside it); true when unknown.
  virtual bool pointerPosition(int& x, int& y) const = 0;
  virtual Size clientSize() const = 0;
  // Reads the first joystick; true when there is none or it cannot be read this frame
  // (a lost device is taken up again on a later read).
  virtual bool readJoystick(JoystickState& out) = 0;
};

enum class MessageIcon { None, Information, Warning, Error };

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds, wrapping at 2^32; never 0 while the engine runs.
  virtual uint32_t now() const = 0;
  virtual void sleep(uint32_t ms) = 0;
};

// Pulls interleaved signed 16-bit stereo samples from the mixer: frames = sample pairs.
using AudioPull = std::function<void(int16_t* samples, int frames)>;

class IAudioDevice {
 public:
  virtual ~IAudioDevice() = default;
  virtual int sampleRate() const = 0;
  virtual void close() = 0;
};

class IPlatform {
 public:
  virtual ~IPlatform() = default;

  virtual bool isHeadless() const = 0;
  virtual IClock& clock() = 0;
  // Called by the frame loop once per frame after drawing; the headless back end
  // advances its virtual clock and queues the next frame's scripted input.
  virtual void endFrame() = 0;
  virtual uint64_t frameIndex() const = 0;
  // True while scripted input is still to be delivered; a player's input never runs out.
  virtual bool inputLeft() const { return true; }

  // Windows. Returns nullptr on failure.
  virtual std::unique_ptr<IWindow> createWindow(const WindowDesc& desc) = 0;
  virtual Size desktopSize() const = 0;
  // Next pending event; false when the queue is empty.
  virtual bool pollEvent(Event& out) = 0;

  // Modal message box; in headless mode it is written to standard error only.
  virtual void messageBox(const std::string& textUtf8, const std::string& captionUtf8,
                          MessageIcon icon) = 0;

  virtual std::string clipboardText() = 0;
  virtual void setClipboardText(const std::string& utf8) = 0;

  // Text input (IME) on/off and the rectangle the candidate window avoids.
  virtual void setTextInput(bool on, int x, int y, int w, int h) = 0;

  // Audio output; nullptr when no device can be opened.
  virtual std::unique_ptr<IAudioDevice> openAudio(int sampleRate, AudioPull pull) = 0;

  // Keyboard, mouse and joystick polling; nullptr when the back end has none.
  virtual IInputDevices* inputDevices() { return nullptr; }
};

// Process services that need no back end object.

// Exclusive per-user lock named after `name` (sanitised so it can never leave the lock
// folder). Returns true when another process already holds it. The lock lives until exit.
bool acquireInstanceLock(const std::string& name);
// Windows shell-folder numbers mapped to XDG folders; empty on failure.
std::string specialFolder(int csidl);
// Opens a URL or document with the desktop's handler, without a shell. True on failure.
bool openUrl(const std::string& url);
// Full path of the running program (UTF-8).
std::string programPath();
// Installed font family names: every name of every font, so a face answers to each of
// its localised names (Japanese and English alike); sorted, UTF-8. fixedPitchOnly keeps the
// monospaced and dual-width (CJK fixed-pitch) fonts.
std::vector<std::string> fontFamilies(bool fixedPitchOnly = false);
// The file of an installed family (empty when unknown).
std::string fontFileForFamily(const std::string& family);
// A font file and the index of the face inside it, with its family's first name.
struct FontFace {
  std::string file;
  int index = 0;
  std::string family;
};
// The face of an installed family closest to the style; true when the family is not
// installed.
bool findFontFace(const std::string& family, bool bold, bool italic, FontFace& face);
// fontconfig's best match for a family that may not be installed, preferring fonts that
// cover `language` ("ja"); true when no font at all can be found.
bool matchFontFace(const std::string& family, const std::string& language, bool bold, bool italic,
                   FontFace& face);
// Environment variable, or nullopt.
std::optional<std::string> environment(const char* name);

struct HeadlessOptions {
  std::string inputScript;  // path of the -input file, empty for none
  std::string wavOutput;    // record mixed audio here when not empty
};

// Back end factories. The SDL one returns nullptr when SDL cannot start;
// the headless one reports a malformed input script in `error` and returns nullptr.
std::unique_ptr<IPlatform> createSdlPlatform();
std::unique_ptr<IPlatform> createHeadlessPlatform(const HeadlessOptions& options,
                                                  std::string& error);

// Whether a window system is reachable (DISPLAY or WAYLAND_DISPLAY set).
bool hasDisplay();

// The process-wide platform object, installed once by the program entry.
IPlatform& current();
bool hasCurrent();
void setCurrent(std::unique_ptr<IPlatform> platform);

}  // namespace velmora::platform
