/*
 * Holds a single-line text field's state and edits it from platform events. Nothing is handled
 * until placeField has been called once, which records the creation time used by the Enter delay.
 * Typed text is split into UTF-8 characters and each one goes through typed, as do Backspace and
 * Enter. onChange fires on every change that is shown.
 */
#include "input/text_field.h"

#include "input/text_field_utf8.h"
#include "platform/platform.h"

namespace velmora {

void CTextField::placeField(int32_t x, int32_t y, int32_t width, int32_t height,
                            const std::string& text, uint32_t now) {
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  if (!made_) {
    made_ = true;
    created_ = now;
  }
  // An empty text keeps the field's current text, so placing again only moves the field.
  if (!text.empty()) text_ = text;
  changed();
}

bool CTextField::handleEvent(const platform::Event& event, uint32_t now) {
  using platform::EventType;
  if (!made_) return false;
  switch (event.type) {
    case EventType::TextInput:
      // utf8CharacterLength stops at the end of the string, so a cut-off character at the end is
      // still taken whole and the loop ends.
      for (std::size_t i = 0; i < event.text.size();) {
        const std::size_t length = utf8CharacterLength(event.text, i);
        typed(now, 0, event.text.substr(i, length));
        i += length;
      }
      // Committed text ends the composition.
      composition_.clear();
      changed();
      return true;
    case EventType::TextComposition:
      composition_ = event.text;
      changed();
      return true;
    case EventType::KeyUp:
      // altDown_ follows only the Alt key events that reach the field.
      if (event.key == kAlt) altDown_ = false;
      return false;
    case EventType::KeyDown:
      if (event.key == kAlt) altDown_ = true;
      // Keys with Alt are system keys: the field swallows them, and Alt+F4 ends the game.
      if (altDown_) {
        if (event.key == kF4 && onCloseGame_) onCloseGame_();
        return true;
      }
      // The input method uses Backspace and Enter while it composes.
      if (!composition_.empty()) return true;
      if (event.key == kBackspace || event.key == kEnter) typed(now, event.key, {});
      return true;
    default:
      return false;
  }
}

void CTextField::typed(uint32_t now, int key, const std::string& character) {
  // Called before the edit, so the callback gets the text as it was before this character.
  if (onText_) onText_(text_);
  if (key == kEnter) {
    // The check uses unsigned subtraction, and the Enter is dropped if it comes within the first
    // second.
    if (now - created_ > kEnterDelay && onFinish_) onFinish_();
    return;
  }
  if (key == kBackspace) {
    removeLastUtf8Character(text_);
  } else {
    text_ += character;
  }
  changed();
}

void CTextField::changed() {
  if (onChange_) onChange_();
}

}  // namespace velmora
