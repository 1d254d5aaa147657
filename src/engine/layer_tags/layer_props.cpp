/*
 * Applies lyprop parameters to a layer node, and builds the single-colour surface that lyc uses
 * when no file loads. applyLayerProperties first sets the display properties on the node's forked
 * back page. It then sets the node-level options (click threshold, dragging, intermediate
 * rendering and its mask) and finally the layer alpha. createColorSurface checks the requested
 * size against a pixel budget before it asks the renderer for a surface and fills it with the
 * parsed colour.
 */
#include "engine/layer_tags/layer_props.h"

#include "display/display_renderer.h"
#include "display/surface.h"
#include "display/velmora_layer.h"

namespace velmora {

namespace {

// The same bound the image loaders apply to decoded images.
constexpr int64_t kMaxLayerImagePixels = 16384LL * 16384LL;

}  // namespace

void applyLayerProperties(
    CVelmoraLayer& node, const TagParams& params,
    const std::function<std::shared_ptr<ISurface>(const std::string&)>& loadImage) {
  if (std::shared_ptr<IDisplayObject> back = node.forkBack()) {
    applyDisplayProperties(*back, params);
  }
  if (const std::string* v = findParam(params, "clickablethreshold")) {
    node.setClickableThreshold(paramInt(*v));
  }
  if (const std::string* v = findParam(params, "draggable")) node.setDraggable(paramBool(*v));
  if (const std::string* v = findParam(params, "dragarea")) {
    const std::vector<std::string> f = splitParamList(*v);
    // dragarea is read as inclusive corners left,top,right,bottom and stored as x, y, width,
    // height. For example, "10,20,109,69" gives a 100 x 50 rect at 10,20. Any field count other
    // than 4 leaves the drag area unchanged.
    if (f.size() == 4) {
      const float l = paramFloat(f[0]);
      const float t = paramFloat(f[1]);
      node.setDragArea(
          TRect<float>(l, t, paramFloat(f[2]) - l + 1.0f, paramFloat(f[3]) - t + 1.0f));
    }
  }
  if (const std::string* v = findParam(params, "intermediate_render")) {
    // Any value other than "0" turns intermediate rendering on. "1" and "2" also select modes 2
    // and 1 in that crossed order, while any other value keeps the current mode.
    node.setIntermediateRender(*v != "0");
    if (*v == "1") node.setIntermediateMode(2);
    if (*v == "2") node.setIntermediateMode(1);
  }
  if (const std::string* v = findParam(params, "intermediate_render_mask")) {
    // Without a loader the mask is cleared, just as it is for a file that does not load.
    node.setMask(loadImage ? loadImage(*v) : nullptr);
  }
  if (const std::string* v = findParam(params, "alpha")) {
    node.setLayerAlpha(paramFloat(*v) / 255.0f);
  }
}

std::shared_ptr<ISurface> createColorSurface(const TagParams& params, IDisplayRenderer& renderer) {
  const std::string* width = findParam(params, "width");
  const std::string* height = findParam(params, "height");
  const std::string* color = findParam(params, "color");
  if (!width || !height || !color) return nullptr;
  const int32_t w = paramInt(*width);
  const int32_t h = paramInt(*height);
  // A script's size is bounded like any image, so a typo cannot take all memory.
  if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxLayerImagePixels) return nullptr;
  const TColor c = parseColor(*color);
  std::shared_ptr<ISurface> surface = renderer.createSurface();
  // A non-zero result from create is treated as failure. Colours written as RRGGBB get the format
  // without alpha, and every other form keeps its alpha byte.
  if (!surface || surface->create(w, h, c.opaque ? kSurfaceRgb32 : kSurfaceArgb32, false)) {
    return nullptr;
  }
  surface->lock();
  surface->fill(c.argb);
  surface->extendEdges();
  return surface;
}

}  // namespace velmora
