#pragma once
// The in-game input line: committed text and the input method's composition typed into a
// message layer, with the composition underlined and the candidates on the next line.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace platform {
struct Event;
}  // namespace platform

// Where the input line is shown (the engine gives the current message layer).
class IInputLineView {
 public:
  virtual ~IInputLineView() = default;
  virtual void clearText() = 0;
  // UTF-8 text; underlined text is the composition.
  virtual void addText(std::string_view utf8, bool underline) = 0;
  virtual void newLine() = 0;
};

class CIme {
 public:
  using TextCallback = std::function<void(const std::string& utf8)>;
  using FinishCallback = std::function<void()>;

  static constexpr int kBackspace = 8;
  static constexpr int kEnter = 13;

  CIme() = default;
  virtual ~CIme() = default;
  CIme(const CIme&) = delete;
  CIme& operator=(const CIme&) = delete;

  // Starts over with `text` (UTF-8) shown in the view.
  virtual void beginInput(std::shared_ptr<IInputLineView> view, std::string text);
  virtual const std::string& getText() const { return text_; }
  virtual void setOnText(TextCallback callback) { onText_ = std::move(callback); }
  virtual void setOnFinish(FinishCallback callback) { onFinish_ = std::move(callback); }
  // Committed text, the composition, Backspace and Enter; false when the event was not
  // taken (no input running, or not one of these).
  virtual bool handleEvent(const platform::Event& event);
  // Shows the text, the composition and the candidates, and reports the text.
  virtual void refreshInput();
  virtual void endInput();

  // The input method's candidate list; `selected` becomes the composition.
  void setCandidates(std::vector<std::string> candidates, std::size_t selected);
  const std::string& getComposition() const { return composition_; }
  bool isFinished() const { return finished_; }
  bool isActive() const { return view_ != nullptr && !finished_; }

 private:
  std::shared_ptr<IInputLineView> view_;
  std::string text_;
  TextCallback onText_;
  FinishCallback onFinish_;
  bool finished_ = false;
  std::string composition_;
  std::vector<std::string> candidates_;
};

}  // namespace velmora
