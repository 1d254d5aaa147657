#include "engine/input_tags/input_tags.h"

#include <memory>
#include <string>
#include <string_view>

#include "display/matrix_2d.h"
#include "display/velmora_layer.h"
#include "engine/tag_param.h"
#include "engine/velmora.h"
#include "input/input_pointer.h"
#include "stage/screen.h"
#include "text/message_layers.h"
#include "variables/variant.h"

namespace velmora {

namespace {
constexpr const char* kRoleRequired = "roleパラメータが必要です。";
constexpr const char* kUnknownRole = "roleパラメータの値が不正です。";
constexpr const char* kKeyOutOfRange = "keysパラメータのキーコードが範囲外です。";

bool hasParam(const CScriptBlock& tag, const char* key) { return tag.params.count(key) != 0; }

// A boolean parameter is false only for the text "0".
bool boolParam(const CScriptBlock& tag, const char* key) { return tagParam(tag, key) != "0"; }

int32_t intParam(const CScriptBlock& tag, const char* key) {
  return CVariant::parseInt(tagParam(tag, key));
}

// The keys of a keyconfig list; false when one of them is not a key index.
bool parseKeys(std::string_view list, std::vector<int32_t>& keys) {
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    if (!item.empty()) {
      const int32_t key = CVariant::parseInt(item);
      if (key < 0 || key >= CInputBase::kKeyJoystickEnd) return false;
      keys.push_back(key);
    }
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

void keyconfig(CVelmora& engine, const CScriptBlock& tag) {
  if (!hasParam(tag, "role")) {
    engine.logTagMessage(1, tag, kRoleRequired);
    return;
  }
  const int32_t role = intParam(tag, "role");
  if (role < 0 || role >= CVelmoraKeyConfig::kRoleCount) {
    engine.logTagMessage(1, tag, kUnknownRole);
    return;
  }
  std::vector<int32_t> keys;
  if (hasParam(tag, "keys") && !parseKeys(tagParam(tag, "keys"), keys)) {
    engine.logTagMessage(1, tag, kKeyOutOfRange);
    return;
  }
  CVelmoraKeyConfig& config = engine.keyConfig();
  config.clearRole(role);
  for (int32_t key : keys) config.addKey(role, key);
}

void mouse(CVelmora& engine, const CScriptBlock& tag) {
  CMouseCursor& cursor = engine.cursor();
  if (hasParam(tag, "left") && hasParam(tag, "top")) {
    cursor.warpTo(engine.input(), intParam(tag, "left"), intParam(tag, "top"));
  }
  if (hasParam(tag, "hide")) cursor.setHidden(boolParam(tag, "hide"));
  if (hasParam(tag, "autohide")) {
    cursor.setAutoHide(static_cast<uint32_t>(intParam(tag, "autohide")), engine.frameTime());
  }
}

void rclick(CVelmora& engine, const CScriptBlock& tag) {
  CVelmora::RightClickRoutine& routine = engine.rightClick();
  routine.enabled = !hasParam(tag, "allow") || boolParam(tag, "allow");
  if (hasParam(tag, "file")) routine.file = tagParam(tag, "file");
}

// Layers of this engine read the pointer through its input; registered while it lives.
class CEnginePointer final {
 public:
  explicit CEnginePointer(CVelmoraInput& input) : pointer_(input) {}
  ~CEnginePointer() {
    if (currentPointerInput() == &pointer_) setCurrentPointerInput(nullptr);
  }
  CEnginePointer(const CEnginePointer&) = delete;
  CEnginePointer& operator=(const CEnginePointer&) = delete;
  void makeCurrent() { setCurrentPointerInput(&pointer_); }

 private:
  CInputPointer pointer_;
};
}  // namespace

void registerInputTags(CVelmora& engine) {
  engine.registerTag("keyconfig",
                     [&engine](const CScriptBlock& tag, bool) { keyconfig(engine, tag); });
  engine.registerTag("mouse", [&engine](const CScriptBlock& tag, bool) { mouse(engine, tag); });
  engine.registerTag("rclick", [&engine](const CScriptBlock& tag, bool) { rclick(engine, tag); });

  // While a dialog is open the input is not polled.
  engine.addUpdateStep([&engine](uint32_t now) {
    CVelmoraInput& input = engine.input();
    const CScreen& screen = engine.screen();
    // The screen fit may change with the window, so the mapping follows it every frame.
    input.setScale(screen.getPointerScale());
    input.setOffset(screen.getPointerOffsetX(), screen.getPointerOffsetY());
    if (engine.state() != CVelmora::kDialog) input.update(now);
    engine.cursor().frame(now);
    return false;
  });

  // The display tree sees the live pointer every frame: pointer events, dragging and
  // clickable layers. It is updated in game coordinates, where the pointer lives.
  auto pointer = std::make_shared<CEnginePointer>(engine.input());
  engine.addUpdateStep([&engine, pointer](uint32_t) {
    const std::shared_ptr<CVelmoraLayer>& root = engine.screen().getRootLayer();
    if (!root) return false;
    pointer->makeCurrent();
    // Message layers outside the tree are drawn above it, so they see the pointer first.
    engine.messageLayers().updateAboveTree();
    root->update(CMatrix2D(), 1.0f);
    return false;
  });

  engine.hooks().addResetStep([&engine](bool) {
    engine.keyConfig() = CVelmoraKeyConfig(&engine.input());
    engine.cursor().reset();
  });
}

}  // namespace velmora
