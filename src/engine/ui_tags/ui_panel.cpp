/*
 * A display object made of child display objects: filled boxes become layers with a surface, and
 * rows of text become text layers, kept in parts_ in the order they are added. Update, draw and
 * dirty flags are passed to every part, so the panel redraws when any part changes. To change what
 * the panel shows, callers clear it and add everything again.
 */
#include "engine/ui_tags/ui_panel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "display/display_renderer.h"
#include "display/layer.h"
#include "display/surface.h"
#include "file/process_state.h"
#include "text/text_layer.h"
#include "text/text_property.h"

namespace velmora {

CUiPanel::CUiPanel(std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<CFontRenderer> fonts)
    : renderer_(std::move(renderer)), fonts_(std::move(fonts)) {}

CUiPanel::~CUiPanel() = default;

void CUiPanel::clear() {
  parts_.clear();
  texts_.clear();
  // What was drawn must go at the next frame, power saving or not.
  addDirtyFlags(kDirtyShape);
}

void CUiPanel::addBox(float x, float y, float width, float height, uint32_t argb) {
  // The panel is marked dirty before the checks, so even a rejected box forces a redraw.
  addDirtyFlags(kDirtyShape);
  // Sizes are rounded, e.g. 0.4 gives 0 and the box is dropped, while 2.5 gives 3.
  const auto w = static_cast<int32_t>(std::lround(width));
  const auto h = static_cast<int32_t>(std::lround(height));
  if (!renderer_ || w <= 0 || h <= 0) return;
  std::shared_ptr<ISurface> surface = renderer_->createSurface();
  std::shared_ptr<ILayer> layer = renderer_->createLayer();
  // Any failure here, including a true result from create, drops the box before anything is added.
  if (!surface || !layer || surface->create(w, h, kSurfaceArgb32, false)) return;
  surface->fill(argb);
  layer->setX(x);
  layer->setY(y);
  layer->setSurface(std::move(surface));
  parts_.push_back(std::move(layer));
}

void CUiPanel::addText(const TTextRow& row) {
  addDirtyFlags(kDirtyShape);
  // The text is recorded before the renderer check, so getTexts lists every row even when nothing
  // is drawn; the underlined part is joined onto the row's text.
  texts_.push_back(row.utf8 + row.underlined);
  if (!renderer_ || !fonts_) return;
  auto layer = std::make_shared<CTextLayer>(fonts_, renderer_);
  layer->setCharset(kCharsetUtf8);
  CTextLayer::CProperty property;
  property.convertDefaultFaces(kCharsetUtf8);
  if (!row.face.empty()) property.face = row.face;
  property.left = row.x;
  property.top = row.y;
  property.width = row.width;
  property.height = row.height;
  // The size is clamped to the uint8 range from 1 to 255, e.g. 0 becomes 1 and 300 becomes 255.
  property.size = static_cast<uint8_t>(std::clamp(row.size, 1, 255));
  property.rubySize = 0;
  property.color = row.rgb;
  property.align = row.centred ? kAlignCenter : kAlignLeft;
  layer->setProperty(property);
  layer->addText(row.utf8);
  // The underlined piece goes into the same layer after the plain text, with only the underline
  // style added.
  if (!row.underlined.empty()) {
    property.style |= kTextUnderline;
    layer->setProperty(property);
    layer->addText(row.underlined);
  }
  parts_.push_back(std::move(layer));
}

void CUiPanel::onUpdate(const CMatrix2D& world, float alpha, uint32_t) {
  for (const auto& part : parts_) part->update(world, alpha);
}

void CUiPanel::onDraw(const CMatrix2D& world, float alpha, uint32_t) {
  for (const auto& part : parts_) part->draw(world, alpha);
}

uint32_t CUiPanel::getDirtyFlags() const {
  // The panel's own flags, such as those set by clear or add, are merged with every part's.
  uint32_t flags = CDisplayObject::getDirtyFlags();
  for (const auto& part : parts_) flags |= part->getDirtyFlags();
  return flags;
}

void CUiPanel::commitDirtyFlags() {
  CDisplayObject::commitDirtyFlags();
  for (const auto& part : parts_) part->commitDirtyFlags();
}

}  // namespace velmora
