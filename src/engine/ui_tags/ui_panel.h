#pragma once
// The engine's drawing of its own controls (the text field and the dialog): filled boxes
// and rows of text over the game screen, rebuilt whenever the control changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/display_object.h"

namespace velmora {

class CFontRenderer;
class IDisplayRenderer;

class CUiPanel final : public CDisplayObject {
 public:
  // Text rows of the panel.
  struct TTextRow {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    int size = 16;
    std::string face;  // UTF-8; empty for the default face
    std::string utf8;
    uint32_t rgb = 0;
    bool centred = false;
    std::string underlined;  // drawn after the text, underlined
  };

  // Without a renderer the panel keeps its rows but draws nothing.
  CUiPanel(std::shared_ptr<IDisplayRenderer> renderer, std::shared_ptr<CFontRenderer> fonts);
  ~CUiPanel() override;

  void clear();
  void addBox(float x, float y, float width, float height, uint32_t argb);
  void addText(const TTextRow& row);

  void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
  void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;
  uint32_t getDirtyFlags() const override;
  void commitDirtyFlags() override;

  // The text of every row in order, for tests and logs.
  const std::vector<std::string>& getTexts() const { return texts_; }

 private:
  std::shared_ptr<IDisplayRenderer> renderer_;
  std::shared_ptr<CFontRenderer> fonts_;
  std::vector<std::shared_ptr<IDisplayObject>> parts_;
  std::vector<std::string> texts_;
};

}  // namespace velmora
