/*
 * Registers the tags of the engine's own controls on a CUserInterface that the caller owns. ime
 * and dialog hand their parameters to it, slider builds a CUISlider overlay and uidel removes an
 * overlay by id; an update step runs the controls each frame. Text from the scenario is converted
 * from the engine's charset to UTF-8 before it reaches the controls. Outside restoring, ime and
 * dialog change the engine state, and the controls restore it when their input ends.
 */
#include "engine/ui_tags/ui_tags.h"

#include <string>
#include <utility>

#include "display/surface.h"
#include "engine/layer_tags/layer_tag_params.h"
#include "engine/tag_param.h"
#include "engine/ui_tags/user_interface.h"
#include "engine/velmora.h"
#include "file/encoding.h"
#include "file/process_state.h"
#include "image/image_loaders.h"
#include "input/slider.h"
#include "render/graphics_renderer.h"
#include "stage/screen.h"
#include "variables/variant.h"

namespace velmora {

namespace {
constexpr const char* kBadSlider = "パラメータが不足しているか、間違っています。";

// Only presence is tested, so a key with an empty value still counts.
bool hasParam(const CScriptBlock& tag, const char* key) { return tag.params.count(key) != 0; }

int32_t intParam(const CScriptBlock& tag, const char* key) {
  return CVariant::parseInt(tagParam(tag, key));
}

// Only SJIS and EUC-JP are converted; any other charset is passed through as already UTF-8.
std::string toUtf8(const std::string& text, int charset) {
  if (charset == kCharsetSjis) return sjisToUtf8(text);
  if (charset == kCharsetEucJp) return convertCode(text, kCodeEucJp, kCodeUtf8);
  return text;
}

void ime(CVelmora& engine, CUserInterface& ui, const CScriptBlock& tag) {
  const std::string text = toUtf8(tagParam(tag, "default"), engine.charset());
  const std::string varname = tagParam(tag, "varname");
  // Only type=field opens the text field at the given rectangle; any other type reads a line into
  // the current message layer.
  if (tagParam(tag, "type") == "field") {
    ui.beginField(intParam(tag, "left"), intParam(tag, "top"), intParam(tag, "width"),
                  intParam(tag, "height"), text, varname);
  } else {
    ui.beginInput(text, varname);
  }
  // While restoring, the state is left as it is.
  if (engine.state() != CVelmora::kRestoring) engine.setState(CVelmora::kConditionWait);
}

void slider(CVelmora& engine, const CScriptBlock& tag) {
  CScreen& screen = engine.screen();
  std::shared_ptr<CImageLoaders> loaders = screen.getImageLoaders();
  auto load = [loaders](ISurface& surface, const std::string& path) {
    return !loaders || loaders->loadFile(surface, path);
  };
  auto object = std::make_shared<CUISlider>(screen.getRenderer(), load, engine.input());
  CUISlider::Parameters parameters;
  // Only the parameters present in the tag are put into the map; x and y keep fractions, and the
  // rest are integers.
  for (const char* name : {"x", "y"}) {
    if (hasParam(tag, name)) parameters[name] = paramFloat(tagParam(tag, name));
  }
  for (const char* name : {"width", "height", "var_min", "var_max"}) {
    if (hasParam(tag, name)) parameters[name] = intParam(tag, name);
  }
  for (const char* name : {"background_path", "controller_path"}) {
    if (hasParam(tag, name)) parameters[name] = tagParam(tag, name);
  }
  // The slider starts at the variable's value and writes every slide back to it; engine is
  // captured by reference, so the slider must not outlive it.
  if (hasParam(tag, "var_name")) {
    const std::string variable = tagParam(tag, "var_name");
    parameters["var_now"] = engine.variables().getInt(variable);
    parameters["onslide"] = CUISlider::SlideCallback(
        [&engine, variable](int32_t value) { engine.variables().setInt(variable, value); });
  }
  // When setup fails, the error is logged and any overlay already under this id stays in place.
  if (object->setup(parameters)) {
    engine.logTagMessage(1, tag, kBadSlider);
    return;
  }
  // An overlay already under this id is replaced.
  screen.getOverlays()[tagParam(tag, "id")] = std::move(object);
}

void dialog(CVelmora& engine, CUserInterface& ui, const CScriptBlock& tag) {
  // While debug skipping, the tag does nothing: no dialog is opened and no variable is set.
  if (engine.debugSkipping()) return;
  CUserInterface::TDialogRequest request;
  request.hasVarname = hasParam(tag, "varname");
  request.varname = tagParam(tag, "varname");
  request.hasTextfield = hasParam(tag, "textfield");
  request.textfield = tagParam(tag, "textfield");
  request.textfieldsize = intParam(tag, "textfieldsize");
  // Pending keys are cleared, and touch handling stays suspended until dialogResult or the failure
  // branch below resumes it.
  engine.input().resetKeys();
  ui.touch().setSuspended(true);
  // entered records whether this call changed the state, so a failure undoes only this call's
  // change.
  const bool entered = engine.state() != CVelmora::kRestoring;
  if (entered) engine.setState(CVelmora::kDialog);
  if (ui.openDialog(request, toUtf8(tagParam(tag, "title"), engine.charset()),
                    toUtf8(tagParam(tag, "message"), engine.charset()))) {
    // Without a dialog nothing could ever end the dialog state.
    ui.touch().setSuspended(false);
    if (entered) engine.restoreState();
  }
}
}  // namespace

// The returned object must outlive the registered tags, the update step and the touch device, all
// of which hold a raw pointer to it.
std::unique_ptr<CUserInterface> registerUiTags(CVelmora& engine) {
  auto ui = std::make_unique<CUserInterface>(engine);
  CUserInterface* controls = ui.get();
  engine.input().setTouchDevice(&controls->touch());
  engine.registerTag(
      "ime", [&engine, controls](const CScriptBlock& tag, bool) { ime(engine, *controls, tag); });
  engine.registerTag("slider", [&engine](const CScriptBlock& tag, bool) { slider(engine, tag); });
  engine.registerTag("uidel", [controls](const CScriptBlock& tag, bool) {
    controls->removeOverlay(tagParam(tag, "id"));
  });
  engine.registerTag("dialog", [&engine, controls](const CScriptBlock& tag, bool) {
    dialog(engine, *controls, tag);
  });
  engine.addUpdateStep([controls](uint32_t now) {
    controls->update(now);
    return false;
  });
  return ui;
}

void CVelmora::setTouchClickWait(bool on) {
  // Does nothing while ui_ is unset.
  if (ui_) ui_->setTouchClickWait(on);
}

}  // namespace velmora
