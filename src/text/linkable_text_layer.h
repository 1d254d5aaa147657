#pragma once
// The text layer of a message layer: text between link and /link is clickable. A link's
// characters light up while the pointer is over any of them, and a click on one runs the
// link's action once and makes every link of the layer inert until they are enabled again.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "script/script_block.h"
#include "text/text_char.h"
#include "text/text_layer.h"

namespace velmora {

class CLinkableTextLayer : public CTextLayer {
 public:
  // A character that belongs to a link: it notes clicks and hovering through its sprite's
  // event handlers, and shows a white highlight added over it.
  class CLinkableOneChar final : public CTextChar {
   public:
    explicit CLinkableOneChar(int index) : CTextChar(index) {}
    ~CLinkableOneChar() override = default;

    uint32_t getDirtyFlags() const override;
    void commitDirtyFlags() override;
    void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
    void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;

    // An opaque white rectangle over the character, invisible until highlighted; then the
    // handlers are installed. Nothing without a renderer.
    void createHighlight(IDisplayRenderer& renderer, float width, float height, float y);
    // Click, rollover and rollout handlers on the sprite.
    void installHandlers();
    // Clears both flags, ends the highlight and removes the handlers.
    void reset();
    // A pulse between alpha 0 and 0.5 every 500 ms, until highlightOff lets it end at 0.
    void highlightOn();
    void highlightOff();
    bool isClicked() const { return clicked_; }
    bool isHovered() const { return hovered_; }
    void clearClicked() { clicked_ = false; }
    const std::shared_ptr<ILayer>& getHighlight() const { return highlight_; }
    int getHighlightTweenId() const { return highlightTween_; }

   private:
    void finishHighlightTween();

    bool clicked_ = false;
    bool hovered_ = false;
    std::shared_ptr<ILayer> highlight_;
    int highlightTween_ = -1;
  };

  // One link: its action and its characters.
  class COneLink final {
   public:
    explicit COneLink(CScriptBlock action) : action_(std::move(action)) {}
    // Gathers the characters' clicks and hovering; a click disables the layer's links and
    // runs the action.
    void update(CLinkableTextLayer& owner);
    void addChar(std::shared_ptr<CLinkableOneChar> c) { chars_.push_back(std::move(c)); }
    const std::vector<std::shared_ptr<CLinkableOneChar>>& getChars() const { return chars_; }
    const CScriptBlock& getAction() const { return action_; }
    bool isHovered() const { return hovered_; }

   private:
    CScriptBlock action_;
    std::vector<std::shared_ptr<CLinkableOneChar>> chars_;
    bool hovered_ = false;
  };

  // Runs a clicked link's action (the engine's event handlers).
  using LinkAction = std::function<void(const CScriptBlock& action)>;

  CLinkableTextLayer(std::shared_ptr<CFontRenderer> fontRenderer,
                     std::shared_ptr<IDisplayRenderer> graphicsRenderer);
  ~CLinkableTextLayer() override = default;

  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
  bool placeBlock(const std::shared_ptr<CTextBlock>& block) override;
  void clearText(const TextTweenList& tweens) override;
  std::shared_ptr<CTextChar> createChar(uint16_t code, bool isRuby) override;
  // A link never spans a click wait: laying out the text for the wait ends it.
  void layoutText() override;

  // A flag kept for the scenario; nothing reads it.
  virtual bool getLinkFlag() const { return linkFlag_; }
  virtual void setLinkFlag(bool on) { linkFlag_ = on; }
  // Ends an open link and starts a new one; text added until endLink belongs to it.
  virtual void beginLink(const CScriptBlock& action);
  virtual void endLink() { linkMode_ = false; }
  virtual void enableLinks();
  virtual void disableLinks();

  // The links' part of a frame (also run by onUpdate): clicks and hovering.
  void updateLinks();
  void setLinkAction(LinkAction action) { linkAction_ = std::move(action); }
  void runLinkAction(const CScriptBlock& action) const {
    if (linkAction_) linkAction_(action);
  }
  const std::vector<std::shared_ptr<COneLink>>& getLinks() const { return links_; }
  bool inLinkMode() const { return linkMode_; }

 protected:
  std::shared_ptr<CTextChar> newChar(int index) override;

 private:
  bool linkFlag_ = false;
  bool linkMode_ = false;
  std::vector<std::shared_ptr<COneLink>> links_;
  LinkAction linkAction_;
};

}  // namespace velmora
