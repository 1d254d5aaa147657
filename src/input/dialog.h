#pragma once
// A modal dialog with a message, OK and optionally Cancel, and optionally a one-line text
// field, laid out in the window's client area. The engine draws it; this holds its layout,
// focus and text, takes its keys, clicks and scripted answers and reports the result.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/rect.h"

namespace velmora {

namespace platform {
struct Event;
}  // namespace platform

class CDialog {
 public:
  // The button (true OK, false Cancel) and the text field's text (UTF-8).
  using ResultCallback = std::function<void(bool ok, const std::string& text)>;
  // The width of a line of the message in the dialog's font.
  using Measure = std::function<int32_t(const std::string& utf8)>;

  static constexpr int32_t kFontHeight = 20;
  static constexpr int32_t kMinWidth = 240;
  static constexpr int32_t kButtonWidth = 100;
  static constexpr int32_t kButtonHeight = 30;
  // Keys and buttons are ignored this long after the dialog opens (ms).
  static constexpr uint32_t kGuardTime = 500;
  static constexpr int kTab = 9;
  static constexpr int kBackspace = 8;
  static constexpr int kEnter = 13;
  static constexpr int kEscape = 27;
  static constexpr int kSpace = 32;

  enum Focus : int { kFocusEdit = 0, kFocusOk = 1, kFocusCancel = 2 };

  // Where the dialog is in the client area, and its children inside it.
  struct TLayout {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::string> lines;
    bool horizontalScroll = false;
    bool verticalScroll = false;
    TRect<int32_t> edit;
    TRect<int32_t> ok;
    TRect<int32_t> cancel;  // empty without Cancel
  };

  CDialog() = default;
  virtual ~CDialog() = default;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Opens over a client area of the given size; true on failure (open already, or the
  // client area is empty).
  virtual bool openDialog(int32_t clientWidth, int32_t clientHeight, const std::string& title,
                          const std::string& message, bool withCancel, bool withTextField,
                          ResultCallback result, uint32_t now, const Measure& measure);
  virtual void closeDialog();
  virtual bool isDialogOpen() const { return open_; }
  // Keys, typed text and left clicks (client pixels) while open; a scripted answer closes
  // it at once, its text (when given) going into the text field. True when taken.
  virtual bool handleEvent(const platform::Event& event, uint32_t now);

  const TLayout& getLayout() const { return layout_; }
  const std::string& getTitle() const { return title_; }
  const std::string& getText() const { return text_; }
  bool hasTextField() const { return textField_; }
  bool hasCancel() const { return layout_.cancel.getArea() != 0; }
  int getFocus() const { return focus_; }

 private:
  // Calls the result once and closes the dialog.
  void finish(bool ok);
  void moveFocus();
  bool click(int32_t x, int32_t y, uint32_t now);

  bool open_ = false;
  bool textField_ = false;
  ResultCallback result_;
  uint32_t openedAt_ = 0;
  std::string title_;
  std::string text_;
  int focus_ = kFocusOk;
  int32_t pointerX_ = 0;
  int32_t pointerY_ = 0;
  TLayout layout_;
};

}  // namespace velmora
