/*
 * Runs the engine's own input controls: the input line typed into the current message layer, the
 * text field and the modal dialog, the last two drawn as overlay panels. Events go first to the
 * touch handler, then to an open dialog, then to the field or the input line. When a control ends,
 * its callback stores the text in a scenario variable, restores the engine state and, for the
 * field and the input line, tears the control down in a deferred step. textInputOn_ tracks whether
 * platform text input is on, and it is turned off only once no other control still needs it. All
 * panels share one font chain, made on first use.
 */
#include "engine/ui_tags/user_interface.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/engine_window.h"
#include "engine/ui_tags/ui_panel.h"
#include "engine/velmora.h"
#include "file/encoding.h"
#include "file/process_state.h"
#include "input/slider.h"
#include "platform/platform.h"
#include "render/graphics_renderer.h"
#include "stage/screen.h"
#include "text/font/font_renderer.h"
#include "text/font/free_type_font.h"
#include "text/font/rendered_font.h"
#include "text/font/system_font.h"
#include "text/message_layers.h"
#include "text/text_layer.h"

namespace velmora {

namespace {
// Overlay slots, drawn in name order above the layer tree: the dialog above the field.
constexpr const char* kFieldOverlay = "~ui.textfield";
constexpr const char* kDialogOverlay = "~ui.zdialog";
// The text field's face, in UTF-8.
constexpr const char* kFieldFace = "ＭＳ ゴシック";
constexpr const char* kDialogFace = "Tahoma";

// The reverse of the scenario-to-UTF-8 conversion: SJIS and EUC-JP are converted, and other
// charsets pass through.
std::string fromUtf8(const std::string& text, int charset) {
  if (charset == kCharsetSjis) return utf8ToSjis(text);
  if (charset == kCharsetEucJp) return convertCode(text, kCodeUtf8, kCodeEucJp);
  return text;
}

// The input line drawn into a message layer, in the layer's own charset.
class CMessageLineView final : public IInputLineView {
 public:
  explicit CMessageLineView(std::shared_ptr<CTextLayer> layer) : layer_(std::move(layer)) {}

  void clearText() override { layer_->clearTextNow(); }
  void addText(std::string_view utf8, bool underline) override {
    const std::string text = fromUtf8(std::string(utf8), layer_->getCharset());
    if (!underline) {
      layer_->addText(text);
      return;
    }
    // The layer's property is saved and restored around the underlined text, so only this piece
    // gets the underline style.
    const CTextLayer::CProperty saved = layer_->getProperty();
    CTextLayer::CProperty underlined = saved;
    underlined.style |= kTextUnderline;
    layer_->setProperty(underlined);
    layer_->addText(text);
    layer_->setProperty(saved);
  }
  void newLine() override { layer_->newLine(false); }

 private:
  std::shared_ptr<CTextLayer> layer_;
};

// Line widths of the dialog's 20-pixel face: half a square for ASCII, a square otherwise.
int32_t measureLine(const std::string& utf8) {
  int32_t width = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // Continuation bytes (10xxxxxx) are skipped, so each UTF-8 character counts once; e.g. "Aあ"
    // gives 10 + 20 = 30 with a 20-pixel font height.
    if ((b & 0xC0) == 0x80) continue;
    width += b < 0x80 ? CDialog::kFontHeight / 2 : CDialog::kFontHeight;
  }
  return width;
}

void setTextInput(bool on, int x, int y, int w, int h) {
  // Does nothing when no platform is current.
  if (platform::hasCurrent()) platform::current().setTextInput(on, x, y, w, h);
}
}  // namespace

CUserInterface::CUserInterface(CVelmora& engine) : engine_(engine), touch_(engine.input()) {}

CUserInterface::~CUserInterface() {
  // Turns platform text input off if a control left it on.
  if (textInputOn_) setTextInput(false, 0, 0, 0, 0);
}

uint32_t CUserInterface::clockNow() const {
  // Falls back to the engine's frame time when no platform is current.
  return platform::hasCurrent() ? platform::current().clock().now() : engine_.frameTime();
}

bool CUserInterface::handleEvent(const platform::Event& event) {
  using platform::EventType;
  const uint32_t now = clockNow();
  // An event the touch handler consumes goes no further, though the method then returns false.
  if (touch_.handleEvent(event, now)) return false;
  // While the dialog is open it gets every event, and the field and the input line get none.
  if (dialog_.isDialogOpen()) {
    // The dialog is laid out over the game screen, so pointer positions are mapped to it.
    platform::Event mapped = event;
    // Only button-down and pointer-move positions are mapped; other events pass on as they came.
    if (event.type == EventType::ButtonDown || event.type == EventType::PointerMove) {
      const TPoint<int> at = engine_.screen().mapPointer(TPoint<int>(event.x, event.y));
      mapped.x = at.getX();
      mapped.y = at.getY();
    }
    const bool taken = dialog_.handleEvent(mapped, now);
    // Redraws only when the event was taken and the dialog is still open; if the event closed it,
    // there is nothing left to draw.
    if (taken && dialog_.isDialogOpen()) drawDialog();
    return taken;
  }
  // The field comes before the input line; at most one of them exists, because each begin ends the
  // other first.
  if (textField_ && textField_->handleEvent(event, now)) return true;
  return ime_ && ime_->handleEvent(event);
}

void CUserInterface::update(uint32_t now) {
  // The touch handler is not advanced while the engine is in the dialog state.
  if (engine_.state() != CVelmora::kDialog) touch_.update(now);
  // The engine's overlays follow the pointer and lay out their text before drawing.
  CScreen& screen = engine_.screen();
  for (const auto& [name, object] : screen.getOverlays()) {
    // Only sliders and panels are updated here; other overlay types are skipped.
    if (object && (dynamic_cast<CUISlider*>(object.get()) != nullptr ||
                   dynamic_cast<CUiPanel*>(object.get()) != nullptr)) {
      object->update(screen.getScreenMatrix(), 1.0f);
    }
  }
}

std::shared_ptr<CUiPanel> CUserInterface::makePanel() {
  CScreen& screen = engine_.screen();
  const std::shared_ptr<IGraphicsRenderer>& renderer = screen.getRenderer();
  // The font chain is built once, by the first call that has a renderer, and is shared by all
  // later panels; without a renderer, the panel gets whatever fonts_ holds.
  if (renderer && !fonts_) {
    std::vector<std::shared_ptr<CFont>> chain{
        std::make_shared<CFreeTypeFont>(engine_.fileFactory()),
        std::make_shared<CRenderedFont>(screen.getImageLoaders(), engine_.fileFactory()),
        std::make_shared<CSystemFont>()};
    fonts_ = std::make_shared<CFontRenderer>(std::move(chain), renderer);
  }
  return std::make_shared<CUiPanel>(renderer, fonts_);
}

void CUserInterface::setVariableText(const std::string& varname, const std::string& utf8,
                                     int32_t limit) {
  const int charset = engine_.charset();
  std::string text = fromUtf8(utf8, charset);
  // A limit of 0 or less keeps the whole text.
  if (limit > 0) {
    // Characters are counted in the scenario's charset.
    std::size_t end = 0;
    // Steps over limit characters, using leadExtra's count of extra bytes after each lead byte.
    // E.g. limit 2 on SJIS text that starts with a two-byte and then a one-byte character ends at
    // byte 3.
    for (int32_t n = 0; n < limit && end < text.size(); ++n) {
      end +=
          1 + static_cast<std::size_t>(leadExtra(static_cast<unsigned char>(text[end]), charset));
    }
    // min guards against a final lead byte whose extra bytes would run past the end of the string.
    text.resize(std::min(end, text.size()));
  }
  engine_.variables().setString(varname, text);
}

void CUserInterface::beginInput(const std::string& defaultUtf8, const std::string& varname) {
  // Any earlier field or input line is ended first, so only one control reads text at a time.
  endInput();
  CMessageLayers& layers = engine_.messageLayers();
  std::shared_ptr<CTextLayer> layer = layers.find(layers.currentName());
  // Without a current message layer nothing begins, and textInputOn_ stays as it was.
  if (!layer) return;
  ime_ = std::make_unique<CIme>();
  ime_->setOnText([this, varname](const std::string& text) {
    // Every change of text is written at once, with no length limit; an empty varname stores
    // nothing.
    if (!varname.empty()) setVariableText(varname, text, 0);
  });
  ime_->setOnFinish([this] {
    // The state is restored now, but the control is destroyed in a deferred step because this
    // callback is called by the control itself.
    engine_.defer([this] { endInput(); });
    engine_.restoreState();
  });
  ime_->beginInput(std::make_shared<CMessageLineView>(std::move(layer)), defaultUtf8);
  textInputOn_ = true;
  setTextInput(true, 0, 0, 0, 0);
}

void CUserInterface::beginField(int32_t left, int32_t top, int32_t width, int32_t height,
                                const std::string& defaultUtf8, const std::string& varname) {
  endInput();
  const CScreen& screen = engine_.screen();
  // Screen coordinates become window coordinates: divided by the pointer scale and shifted by its
  // offset, with a scale of 0 or less treated as 1. E.g. scale 0.5 and offset 10 give x = left * 2
  // + 10.
  const float scale = screen.getPointerScale() > 0.0f ? 1.0f / screen.getPointerScale() : 1.0f;
  const auto toWindow = [scale](int32_t v, float offset) {
    return static_cast<int32_t>(static_cast<float>(v) * scale + offset);
  };
  textField_ = std::make_unique<CTextField>();
  textField_->setOnText([this, varname](const std::string& text) {
    if (!varname.empty()) setVariableText(varname, text, 0);
  });
  textField_->setOnFinish([this] {
    engine_.defer([this] { endInput(); });
    engine_.restoreState();
  });
  textField_->setOnCloseGame([this] {
    // Closing the game from the field destroys the window, if there is one.
    if (engine_.window() != nullptr) engine_.window()->destroyWindow();
  });
  // fieldRect_ keeps screen coordinates for drawing, while the platform is given window
  // coordinates.
  fieldRect_ = TRect<float>(static_cast<float>(left), static_cast<float>(top),
                            static_cast<float>(width), static_cast<float>(height));
  // The field's panel is drawn only through this callback, and drawField creates the panel on its
  // first call.
  textField_->setOnChange([this] { drawField(); });
  const int32_t x = toWindow(left, screen.getPointerOffsetX());
  const int32_t y = toWindow(top, screen.getPointerOffsetY());
  const int32_t w = toWindow(width, 0.0f), h = toWindow(height, 0.0f);
  textField_->placeField(x, y, w, h, defaultUtf8, clockNow());
  textInputOn_ = true;
  setTextInput(true, x, y, w, h);
}

void CUserInterface::endInput() {
  ime_.reset();
  textField_.reset();
  removeOverlay(kFieldOverlay);
  fieldPanel_.reset();
  // Text input stays on while a dialog is open, because the dialog may still be using it.
  if (textInputOn_ && !dialog_.isDialogOpen()) {
    textInputOn_ = false;
    setTextInput(false, 0, 0, 0, 0);
  }
}

void CUserInterface::drawField() {
  if (!textField_) return;
  // The panel and its overlay slot are made on the first draw, then reused until endInput removes
  // them.
  if (!fieldPanel_) {
    fieldPanel_ = makePanel();
    engine_.screen().getOverlays()[kFieldOverlay] = fieldPanel_;
  }
  CUiPanel& panel = *fieldPanel_;
  panel.clear();
  const TRect<float>& r = fieldRect_;
  // An outer box and a second one inset by 1 pixel on each side leave a 1-pixel frame.
  panel.addBox(r.getLeft(), r.getTop(), r.getWidth(), r.getHeight(), 0xFF7A7A7A);
  panel.addBox(r.getLeft() + 1.0f, r.getTop() + 1.0f, r.getWidth() - 2.0f, r.getHeight() - 2.0f,
               0xFFFFFFFF);
  CUiPanel::TTextRow row;
  row.x = r.getLeft() + 2.0f;
  row.y = r.getTop() + 1.0f;
  // The text scrolls sideways: the row is as wide as it needs, and the field is one line.
  row.width = 100000.0f;
  row.height = r.getHeight();
  // Letters are 2 pixels shorter than the field, e.g. a 24-pixel field gets size 22.
  row.size = static_cast<int>(r.getHeight()) - 2;
  row.face = kFieldFace;
  row.utf8 = textField_->getText();
  // The composition in progress is drawn underlined after the committed text.
  row.underlined = textField_->getComposition();
  panel.addText(row);
}

bool CUserInterface::openDialog(const TDialogRequest& request, const std::string& titleUtf8,
                                const std::string& messageUtf8) {
  // A second open while one is showing returns true, the failure result, so dialog() undoes the
  // state and touch changes it just made.
  if (dialog_.isDialogOpen()) return true;
  request_ = request;
  // A minimised game window is restored so that the player sees the dialog.
  IEngineWindow* window = engine_.window();
  if (window != nullptr && window->isMinimized()) window->toggleMinimized();
  const CScreen& screen = engine_.screen();
  // A true result from CDialog::openDialog leaves nothing drawn and text input unchanged;
  // measureLine supplies the line widths.
  if (dialog_.openDialog(
          screen.getScreenWidth(), screen.getScreenHeight(), titleUtf8, messageUtf8,
          request.hasVarname, request.hasTextfield,
          [this](bool ok, const std::string& text) { dialogResult(ok, text); }, clockNow(),
          measureLine)) {
    return true;
  }
  // Text input is turned on only for a dialog with a text field.
  if (request.hasTextfield) {
    textInputOn_ = true;
    setTextInput(true, 0, 0, 0, 0);
  }
  drawDialog();
  return false;
}

void CUserInterface::removeOverlay(const std::string& name) {
  CScreen& screen = engine_.screen();
  // When an overlay is actually erased and power saving is on, power saving is set to 2; an
  // unknown name changes nothing.
  if (screen.getOverlays().erase(name) != 0 && screen.getPowerSaving() != 0) {
    screen.setPowerSaving(2);
  }
}

void CUserInterface::cancelDialog() {
  if (!dialog_.isDialogOpen()) return;
  dialog_.closeDialog();
  // Cancelling runs the same cleanup as a choice made in the dialog, with ok false and empty text.
  dialogResult(false, std::string());
}

void CUserInterface::dialogResult(bool ok, const std::string& text) {
  removeOverlay(kDialogOverlay);
  dialogPanel_.reset();
  // Text input goes off only when neither the input line nor the field still uses it.
  if (textInputOn_ && !ime_ && !textField_) {
    textInputOn_ = false;
    setTextInput(false, 0, 0, 0, 0);
  }
  // varname gets 1 for OK and 0 otherwise; the text is cut to textfieldsize characters of the
  // scenario's charset, where 0 or less means no limit.
  if (request_.hasVarname) engine_.variables().setInt(request_.varname, ok ? 1 : 0);
  if (request_.hasTextfield) setVariableText(request_.textfield, text, request_.textfieldsize);
  touch_.setSuspended(false);
  engine_.restoreState();
}

void CUserInterface::drawDialog() {
  if (!dialog_.isDialogOpen()) return;
  if (!dialogPanel_) {
    dialogPanel_ = makePanel();
    engine_.screen().getOverlays()[kDialogOverlay] = dialogPanel_;
  }
  CUiPanel& panel = *dialogPanel_;
  panel.clear();
  const CDialog::TLayout& l = dialog_.getLayout();
  const auto x = static_cast<float>(l.x), y = static_cast<float>(l.y);
  const auto w = static_cast<float>(l.width), h = static_cast<float>(l.height);
  constexpr float kTitleHeight = 22.0f;
  // The caption sits above the client area while there is room for it.
  const float titleTop = std::max(0.0f, y - kTitleHeight);
  // The frame box is one pixel larger on every side and spans both the caption and the client
  // area.
  panel.addBox(x - 1.0f, titleTop - 1.0f, w + 2.0f, y + h - titleTop + 2.0f, 0xFF6D6D6D);
  panel.addBox(x, titleTop, w, y - titleTop, 0xFF2B579A);
  panel.addBox(x, y, w, h, 0xFFF0F0F0);
  CUiPanel::TTextRow row;
  row.face = kDialogFace;
  // The title is written only when the caption strip is at least 8 pixels tall.
  if (y - titleTop >= 8.0f) {
    row.x = x + 6.0f;
    row.y = titleTop + 2.0f;
    row.width = w - 12.0f;
    row.height = kTitleHeight;
    row.size = 16;
    row.rgb = 0xFFFFFF;
    row.utf8 = dialog_.getTitle();
    panel.addText(row);
  }
  const auto focusColour = [this](int focus) {
    // The focused control's frame gets the first colour, and all others get the second.
    return dialog_.getFocus() == focus ? 0xFF0078D7u : 0xFFADADADu;
  };
  const TRect<int32_t>& e = l.edit;
  const float ex = x + static_cast<float>(e.getLeft()), ey = y + static_cast<float>(e.getTop());
  panel.addBox(ex, ey, static_cast<float>(e.getWidth()), static_cast<float>(e.getHeight()),
               focusColour(CDialog::kFocusEdit));
  panel.addBox(ex + 1.0f, ey + 1.0f, static_cast<float>(e.getWidth()) - 2.0f,
               static_cast<float>(e.getHeight()) - 2.0f,
               dialog_.hasTextField() ? 0xFFFFFFFF : 0xFFF8F8F8);
  row.rgb = 0x000000;
  row.size = CDialog::kFontHeight - 4;
  row.x = ex + 3.0f;
  // A text field's single line is as wide as it needs; otherwise rows take the box width less 6
  // pixels of margins.
  row.width = dialog_.hasTextField() ? 100000.0f : static_cast<float>(e.getWidth()) - 6.0f;
  row.height = static_cast<float>(CDialog::kFontHeight);
  // A text field shows its one line of text; otherwise the rows are the layout's lines of the
  // message.
  const std::vector<std::string> text =
      dialog_.hasTextField() ? std::vector<std::string>{dialog_.getText()} : l.lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Rows step by the font height, e.g. with 20 they sit at ey + 2, ey + 22 and ey + 42.
    row.y = ey + 2.0f + static_cast<float>(i) * static_cast<float>(CDialog::kFontHeight);
    // Rows whose letters would cross the box's bottom edge are left out.
    if (row.y + static_cast<float>(row.size) > ey + static_cast<float>(e.getHeight())) break;
    row.utf8 = text[i];
    panel.addText(row);
  }
  const auto button = [&](const TRect<int32_t>& r, const char* label, int focus) {
    const float bx = x + static_cast<float>(r.getLeft()), by = y + static_cast<float>(r.getTop());
    const auto bw = static_cast<float>(r.getWidth()), bh = static_cast<float>(r.getHeight());
    panel.addBox(bx, by, bw, bh, focusColour(focus));
    panel.addBox(bx + 1.0f, by + 1.0f, bw - 2.0f, bh - 2.0f, 0xFFE1E1E1);
    // Labels copy the last text row's face, size and colour, and are centred across the button.
    CUiPanel::TTextRow labelRow = row;
    labelRow.x = bx;
    labelRow.y = by + 6.0f;
    labelRow.width = bw;
    labelRow.centred = true;
    labelRow.utf8 = label;
    panel.addText(labelRow);
  };
  button(l.ok, "OK", CDialog::kFocusOk);
  // The Cancel button is drawn only when the dialog has one.
  if (dialog_.hasCancel()) button(l.cancel, "Cancel", CDialog::kFocusCancel);
}

}  // namespace velmora
