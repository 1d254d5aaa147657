/*
 * Keeps the committed text, the running composition and the candidate list of one input line, and
 * redraws them into a view after every change. handleEvent feeds in commits, compositions,
 * Backspace and Enter. Enter marks the input finished, which leaves it inactive until endInput and
 * a new beginInput.
 */
#include "input/ime.h"

#include <utility>

#include "input/text_field_utf8.h"
#include "platform/platform.h"

namespace velmora {

void CIme::beginInput(std::shared_ptr<IInputLineView> view, std::string text) {
  // Clears any previous input, including the finished flag, before taking the new view.
  endInput();
  view_ = std::move(view);
  text_ = std::move(text);
  refreshInput();
}

bool CIme::handleEvent(const platform::Event& event) {
  using platform::EventType;
  if (!isActive()) return false;
  switch (event.type) {
    case EventType::TextInput:
      text_ += event.text;
      composition_.clear();
      candidates_.clear();
      refreshInput();
      return true;
    case EventType::TextComposition:
      // An empty composition is the input method ending it.
      composition_ = event.text;
      candidates_.clear();
      refreshInput();
      return true;
    case EventType::KeyDown:
      // While a composition runs the input method uses these keys itself.
      if (!composition_.empty()) return false;
      if (event.key == kBackspace) {
        removeLastUtf8Character(text_);
        refreshInput();
        return true;
      }
      if (event.key == kEnter) {
        // A copy: the callbacks may end the input.
        const std::string text = text_;
        // Set before the callbacks, so the input is already inactive if they send events or
        // refresh it.
        finished_ = true;
        if (onText_) onText_(text);
        if (onFinish_) onFinish_();
        return true;
      }
      return false;
    default:
      return false;
  }
}

void CIme::setCandidates(std::vector<std::string> candidates, std::size_t selected) {
  candidates_ = std::move(candidates);
  // A selected index out of range leaves the composition as it was.
  if (selected < candidates_.size()) composition_ = candidates_[selected];
  refreshInput();
}

void CIme::refreshInput() {
  if (!isActive()) return;
  if (onText_) onText_(text_);
  view_->clearText();
  view_->addText(text_, false);
  view_->addText(composition_, true);
  if (candidates_.empty()) {
    view_->addText("_", false);
    return;
  }
  view_->newLine();
  for (const std::string& candidate : candidates_) {
    // The entry equal to the composition is bracketed: "a" and "b" with composition "b" show "a
    // [b] ".
    view_->addText(candidate == composition_ ? "[" + candidate + "] " : candidate + " ", false);
  }
}

void CIme::endInput() {
  finished_ = false;
  text_.clear();
  composition_.clear();
  candidates_.clear();
  view_.reset();
}

}  // namespace velmora
