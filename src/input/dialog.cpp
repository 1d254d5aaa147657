/*
 * Lays out, holds and drives one modal message dialog. openDialog builds the whole layout in
 * dialog-relative pixels from the message lines and the client size, and stores it with the
 * callback and the open time. handleEvent and click then turn keys, text and left clicks into
 * focus moves, text edits or a finish. finish is the only place the result callback is called, and
 * presses that would finish are ignored for kGuardTime after opening.
 */
#include "input/dialog.h"

#include <algorithm>
#include <utility>

#include "input/text_field_utf8.h"
#include "platform/platform.h"

namespace velmora {

namespace {
// Every newline starts a new line, so "a\nb" gives "a" and "b", "a\n" gives "a" and an empty line,
// and an empty message gives one empty line.
std::vector<std::string> splitLines(const std::string& message) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = message.find('\n', start);
    lines.push_back(message.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// A zero-area rectangle, such as the default cancel of a dialog without Cancel, holds no point;
// the right and bottom edges count as inside.
bool inside(const TRect<int32_t>& r, int32_t x, int32_t y) {
  return r.getArea() != 0 && x >= r.getLeft() && x <= r.getRight() && y >= r.getTop() &&
         y <= r.getBottom();
}
}  // namespace

bool CDialog::openDialog(int32_t clientWidth, int32_t clientHeight, const std::string& title,
                         const std::string& message, bool withCancel, bool withTextField,
                         ResultCallback result, uint32_t now, const Measure& measure) {
  if (open_ || clientWidth <= 0 || clientHeight <= 0) return true;
  TLayout layout;
  layout.lines = splitLines(message);
  // Width starts at kMinWidth and grows to the widest measured line only when there is no text
  // field and a measure is given; height is 20 per line plus 60, so three lines give 120.
  int32_t width = kMinWidth;
  if (!withTextField && measure) {
    for (const std::string& line : layout.lines) width = std::max(width, measure(line));
  }
  int32_t height = kFontHeight * static_cast<int32_t>(layout.lines.size()) + 60;
  if (width > clientWidth) {
    width = clientWidth;
    layout.horizontalScroll = true;
  }
  if (height > clientHeight) {
    height = clientHeight;
    layout.verticalScroll = true;
  }
  layout.width = width;
  layout.height = height;
  layout.x = (clientWidth - width) / 2;
  layout.y = (clientHeight - height) / 2;
  layout.edit = TRect<int32_t>(10, 10, width - 20, height - 60);
  const int32_t buttonTop = height - 40;
  if (withCancel) {
    // With Cancel each button is centred in its half: width 240 gives left (120 - 100) / 2 = 10,
    // so OK is at 10 and Cancel at 130. Without Cancel, OK sits at (240 - 100) / 2 = 70 and cancel
    // stays empty, which is what hasCancel tests.
    const int32_t left = (width / 2 - kButtonWidth) / 2;
    layout.ok = TRect<int32_t>(left, buttonTop, kButtonWidth, kButtonHeight);
    layout.cancel = TRect<int32_t>(width / 2 + left, buttonTop, kButtonWidth, kButtonHeight);
  } else {
    layout.ok = TRect<int32_t>((width - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight);
  }
  layout_ = std::move(layout);
  open_ = true;
  textField_ = withTextField;
  result_ = std::move(result);
  openedAt_ = now;
  title_ = title;
  // A text field starts with the message as its text.
  text_ = withTextField ? message : std::string();
  focus_ = withTextField ? kFocusEdit : kFocusOk;
  return false;
}

void CDialog::closeDialog() {
  open_ = false;
  result_ = nullptr;
  layout_ = TLayout();
}

void CDialog::finish(bool ok) {
  // Taken first: the result may open the next dialog.
  ResultCallback result = std::move(result_);
  // A copy, because a dialog opened by the callback replaces text_ while the callback may still be
  // reading it.
  const std::string text = text_;
  closeDialog();
  if (result) result(ok, text);
}

void CDialog::moveFocus() {
  if (focus_ == kFocusEdit) {
    focus_ = kFocusOk;
  } else if (focus_ == kFocusOk && hasCancel()) {
    focus_ = kFocusCancel;
  } else {
    focus_ = kFocusEdit;
  }
}

bool CDialog::click(int32_t x, int32_t y, uint32_t now) {
  const int32_t lx = x - layout_.x, ly = y - layout_.y;
  if (inside(layout_.edit, lx, ly)) {
    focus_ = kFocusEdit;
  } else if (inside(layout_.ok, lx, ly)) {
    focus_ = kFocusOk;
    // Unsigned subtraction keeps the guard test right across a wrap of now; a guarded click only
    // moves focus.
    if (now - openedAt_ >= kGuardTime) finish(true);
  } else if (inside(layout_.cancel, lx, ly)) {
    focus_ = kFocusCancel;
    if (now - openedAt_ >= kGuardTime) finish(false);
  }
  return true;
}

bool CDialog::handleEvent(const platform::Event& event, uint32_t now) {
  using platform::EventType;
  if (!open_) return false;
  const bool guarded = now - openedAt_ < kGuardTime;
  switch (event.type) {
    case EventType::DialogAnswer:
      if (textField_ && !event.text.empty()) text_ = event.text;
      finish(event.button != 0);
      return true;
    case EventType::PointerMove:
      pointerX_ = event.x;
      pointerY_ = event.y;
      return false;
    case EventType::ButtonDown:
      if (event.button != platform::kButtonLeft) return true;
      return click(event.x, event.y, now);
    case EventType::TextInput:
      if (textField_ && focus_ == kFocusEdit) text_ += event.text;
      return true;
    case EventType::KeyDown:
      // Tab and Backspace work during the guard; Enter, Escape and Space work only after it, and
      // Space answers with the focused button.
      if (event.key == kTab) {
        moveFocus();
      } else if (event.key == kBackspace && textField_ && focus_ == kFocusEdit) {
        removeLastUtf8Character(text_);
      } else if (!guarded && event.key == kEnter) {
        finish(true);
      } else if (!guarded && event.key == kEscape) {
        finish(false);
      } else if (!guarded && event.key == kSpace && focus_ != kFocusEdit) {
        finish(focus_ == kFocusOk);
      }
      return true;
    case EventType::KeyUp:
      // Releases are left to the window, which follows Alt with them.
      return false;
    default:
      return false;
  }
}

}  // namespace velmora
