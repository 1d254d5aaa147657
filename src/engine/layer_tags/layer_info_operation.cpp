// The var operation get_layer_info: the display properties of one layer, or of every layer
// of the tree, as integer variables.
#include <cstdint>

#include "display/display_object.h"
#include "display/velmora_layer.h"
#include "engine/engine_tags.h"
#include "engine/velmora.h"
#include "stage/screen.h"
#include "variables/var_operations.h"
#include "variables/velmora_variables.h"

namespace velmora {

namespace {

// Truncates toward zero, saturating: a script may have set a property to any float.
int32_t truncated(float value) {
  // NaN is the only value that compares unequal to itself, so it becomes 0. The bounds below catch
  // infinities and out-of-range values before the cast, whose result would otherwise be undefined.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void writeProperties(CVelmoraVariables& vars, const std::string& prefix,
                     const IDisplayObject& props) {
  // Each property is written as prefix.key. Alpha is scaled from 0..1 to 0..255 and the scales to
  // percent, so an xscale of 1.5 is stored as 150.
  const auto set = [&](const char* key, int32_t value) { vars.setInt(prefix + "." + key, value); };
  set("left", truncated(props.getX()));
  set("top", truncated(props.getY()));
  set("width", truncated(props.getWidth()));
  set("height", truncated(props.getHeight()));
  set("alpha", truncated(props.getAlpha() * 255));
  set("xscale", truncated(props.getXScale() * 100));
  set("yscale", truncated(props.getYScale() * 100));
  set("rotate", truncated(props.getRotate()));
  set("layermode", props.getLayerMode());
  set("negative", props.getNegative() ? 1 : 0);
  set("grayscale", props.getGrayscale() ? 1 : 0);
  set("colormultiply", static_cast<int32_t>(props.getColorMultiply()));
  set("visible", props.getVisible() ? 1 : 0);
}

}  // namespace

void registerLayerInfoOperation(CVelmora& engine) {
  engine.varOperations().add(
      "get_layer_info", [&engine](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
        const std::shared_ptr<CVelmoraLayer>& root = engine.screen().getRootLayer();
        // Without a root tree the operation writes no variables at all.
        if (!root) return false;
        const std::string& name = args.get("name");
        if (args.has("id")) {
          // With id, only that node's properties are written, directly under name (name.left and
          // so on). An unknown id or a node without back props leaves every variable untouched.
          const std::shared_ptr<CVelmoraLayer> node = root->find(args.get("id"));
          const std::shared_ptr<IDisplayObject> props = node ? node->getBackProps() : nullptr;
          if (props) writeProperties(vars, name, *props);
          return false;
        }
        CVelmoraLayer::PathMap layers;
        root->collectDescendants("", layers);
        const bool byPath = args.get("style") == "map";
        // name.size counts every collected node, including those without back props, which receive
        // only their .id entry.
        vars.setInt(name + ".size", static_cast<int32_t>(layers.size()));
        int32_t index = 0;
        for (const auto& [path, node] : layers) {
          // With style "map" each entry is keyed by its path (name.<path>.left), otherwise by a
          // running index in the map's path order (name.0, name.1 and so on). The .id entry holds
          // the path in both styles.
          const std::string prefix = name + "." + (byPath ? path : std::to_string(index++));
          vars.setString(prefix + ".id", path);
          if (const std::shared_ptr<IDisplayObject> props = node->getBackProps()) {
            writeProperties(vars, prefix, *props);
          }
        }
        return false;
      });
}

}  // namespace velmora
