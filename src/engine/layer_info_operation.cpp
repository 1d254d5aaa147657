// The var operation get_layer_info: the display properties of one layer, or of every layer
// of the tree, as integer variables.
#include "display/display_object.h"
#include "display/velmora_layer.h"
#include "engine/engine_tags.h"
#include "engine/velmora.h"
#include "render/screen.h"
#include "variables/var_operations.h"
#include "variables/velmora_variables.h"

namespace velmora {

namespace {

void writeProperties(CVelmoraVariables& vars, const std::string& prefix,
                     const IDisplayObject& props) {
  const auto set = [&](const char* key, int32_t value) { vars.setInt(prefix + "." + key, value); };
  set("left", static_cast<int32_t>(props.getX()));
  set("top", static_cast<int32_t>(props.getY()));
  set("width", static_cast<int32_t>(props.getWidth()));
  set("height", static_cast<int32_t>(props.getHeight()));
  set("alpha", static_cast<int32_t>(props.getAlpha() * 255));
  set("xscale", static_cast<int32_t>(props.getXScale() * 100));
  set("yscale", static_cast<int32_t>(props.getYScale() * 100));
  set("rotate", static_cast<int32_t>(props.getRotate()));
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
        // Without a root layer nothing is written.
        if (!root) return false;
        const std::string& name = args.get("name");
        // With id, only that layer is written, straight under name; an unknown id, or a layer
        // without back properties, writes nothing and reports nothing.
        if (args.has("id")) {
          const std::shared_ptr<CVelmoraLayer> node = root->find(args.get("id"));
          const std::shared_ptr<IDisplayObject> props = node ? node->getBackProps() : nullptr;
          if (props) writeProperties(vars, name, *props);
          return false;
        }
        CVelmoraLayer::PathMap layers;
        // Every descendant is collected with its path from the root.
        root->collectDescendants("", layers);
        const bool byPath = args.get("style") == "map";
        // name.size counts all collected layers, including those whose properties turn out
        // missing.
        vars.setInt(name + ".size", static_cast<int32_t>(layers.size()));
        int32_t index = 0;
        for (const auto& [path, node] : layers) {
          // With style=map the entries are keyed by layer path; otherwise they are keyed 0, 1, and
          // so on in the map's iteration order. Either way .id holds the path.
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
