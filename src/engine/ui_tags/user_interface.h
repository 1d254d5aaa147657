#pragma once
// The engine's own controls: the touch handler, the input line, the text field and the
// dialog. Window events reach them first; they draw themselves over the game screen.

#include <cstdint>
#include <memory>
#include <string>

#include "display/rect.h"
#include "input/dialog.h"
#include "input/ime.h"
#include "input/text_field.h"
#include "input/touch_input.h"

namespace velmora {

namespace platform {
struct Event;
}  // namespace platform
class CFontRenderer;
class CUiPanel;
class CVelmora;

class CUserInterface final {
 public:
  // What the dialog tag asked for: the variables of the button and of the text.
  struct TDialogRequest {
    std::string varname;
    std::string textfield;
    int32_t textfieldsize = 0;
    bool hasVarname = false;
    bool hasTextfield = false;
  };

  explicit CUserInterface(CVelmora& engine);
  ~CUserInterface();
  CUserInterface(const CUserInterface&) = delete;
  CUserInterface& operator=(const CUserInterface&) = delete;

  CVelmoraTouch& touch() { return touch_; }
  CIme* ime() { return ime_.get(); }
  CTextField* textField() { return textField_.get(); }
  CDialog& dialog() { return dialog_; }

  // A window event; true when a control took it (the window then does nothing with it).
  bool handleEvent(const platform::Event& event);
  // Once per frame after the input: touch hold, and the controls' drawing.
  void update(uint32_t now);
  // Touch hold is on only at a click wait where auto mode is allowed.
  void setTouchClickWait(bool on) { touch_.setTouchHold(on); }

  // The ime tag: the input line in the current message layer, or a text field at a
  // rectangle of game coordinates; `varname` receives the text.
  void beginInput(const std::string& defaultUtf8, const std::string& varname);
  void beginField(int32_t left, int32_t top, int32_t width, int32_t height,
                  const std::string& defaultUtf8, const std::string& varname);
  // Ends both (deferred by the finish, so that no control goes while it reports).
  void endInput();

  // The dialog tag after the state change; true when the dialog could not be opened.
  bool openDialog(const TDialogRequest& request, const std::string& titleUtf8,
                  const std::string& messageUtf8);
  // A window button in the dialog state: the dialog closes with an empty Cancel.
  void cancelDialog();
  // Takes an object off the screen's overlays; the next frame is drawn even under power
  // saving, so that what it showed goes.
  void removeOverlay(const std::string& name);

 private:
  void dialogResult(bool ok, const std::string& text);
  void drawField();
  void drawDialog();
  void setVariableText(const std::string& varname, const std::string& utf8, int32_t limit);
  std::shared_ptr<CUiPanel> makePanel();
  uint32_t clockNow() const;

  CVelmora& engine_;
  CVelmoraTouch touch_;
  std::unique_ptr<CIme> ime_;
  std::unique_ptr<CTextField> textField_;
  CDialog dialog_;
  TDialogRequest request_;
  std::shared_ptr<CFontRenderer> fonts_;
  std::shared_ptr<CUiPanel> fieldPanel_;
  std::shared_ptr<CUiPanel> dialogPanel_;
  TRect<float> fieldRect_;
  bool textInputOn_ = false;
};

}  // namespace velmora
