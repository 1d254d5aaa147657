#pragma once
// A single-line text field over the game screen: typed text is appended, Backspace takes
// the last character back, Enter finishes once the field has been up for a second, and
// Alt+F4 closes the game. The engine draws it; this holds its state and takes its keys.

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

namespace platform {
struct Event;
}  // namespace platform

class CTextField {
 public:
  using TextCallback = std::function<void(const std::string& utf8)>;
  using Callback = std::function<void()>;

  // Enter finishes the input only after the field has been up longer than this (ms).
  static constexpr uint32_t kEnterDelay = 1000;
  static constexpr int kBackspace = 8;
  static constexpr int kEnter = 13;
  static constexpr int kAlt = 18;
  static constexpr int kF4 = 115;

  CTextField() = default;
  virtual ~CTextField() = default;
  CTextField(const CTextField&) = delete;
  CTextField& operator=(const CTextField&) = delete;

  // Places the field in window pixels; the first placing makes it (at `now`) and a
  // non-empty text replaces the field's text.
  virtual void placeField(int32_t x, int32_t y, int32_t width, int32_t height,
                          const std::string& text, uint32_t now);
  int32_t getX() const { return x_; }
  int32_t getY() const { return y_; }
  int32_t getWidth() const { return width_; }
  int32_t getHeight() const { return height_; }
  // The field's text (UTF-8); empty before it is made.
  virtual std::string getText() const { return text_; }
  virtual void setOnText(TextCallback callback) { onText_ = std::move(callback); }
  virtual void setOnFinish(Callback callback) { onFinish_ = std::move(callback); }
  // Alt+F4 in the field destroys the game window.
  void setOnCloseGame(Callback callback) { onCloseGame_ = std::move(callback); }
  // Any change of what the field shows.
  void setOnChange(Callback callback) { onChange_ = std::move(callback); }
  // Typed text, the composition and keys; true when the field took the event. Each typed
  // character (Backspace and Enter included) reports the text as it was before it.
  virtual bool handleEvent(const platform::Event& event, uint32_t now);

  bool isMade() const { return made_; }
  uint32_t getCreationTime() const { return created_; }
  const std::string& getComposition() const { return composition_; }

 private:
  void typed(uint32_t now, int key, const std::string& character);
  void changed();

  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool made_ = false;
  uint32_t created_ = 0;
  std::string text_;
  std::string composition_;
  bool altDown_ = false;
  TextCallback onText_;
  Callback onFinish_;
  Callback onCloseGame_;
  Callback onChange_;
};

}  // namespace velmora
