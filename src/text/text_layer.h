#pragma once
// A display object that lays out scenario text: strings are cut into blocks, blocks are
// placed on lines with Japanese line-breaking rules, finished lines are aligned and
// positioned inside the text area, and characters animate in and out.

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_object.h"
#include "text/text_chars.h"
#include "text/text_line.h"
#include "text/text_property.h"
#include "text/text_tween.h"

namespace velmora {

class CFontRenderer;
class IDisplayRenderer;

// Text status of addText and addBlock: the character count on success, or one of these.
enum TextStatus : int {
  kTextBlockTooWide = -1,  // the block alone is wider than the text area
  kTextLayerFull = -2,     // the block would end below the text area
};

class CTextLayer : public CDisplayObject {
 public:
  using CProperty = CTextProperty;
  using COneLine = CTextLine;
  using LineList = std::vector<std::shared_ptr<CTextLine>>;
  using IndentPairs = std::map<std::string, std::string, std::less<>>;

  CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer,
             std::shared_ptr<IDisplayRenderer> graphicsRenderer);
  ~CTextLayer() override = default;

  std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
  uint32_t getDirtyFlags() const override;
  void commitDirtyFlags() override;
  void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
  void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;

  const CProperty& getProperty() const { return property_; }
  // Later blocks use the new settings; laid-out text keeps its own.
  void setProperty(const CProperty& property) { property_ = property; }

  // The widest line so far, and the bottom of the current line.
  virtual float getTextWidth() const;
  virtual float getTextHeight() const;
  virtual int getCharset() const { return charset_; }
  // Text is read in the new charset and the default line-breaking sets follow it.
  virtual void setCharset(int charset);
  // An empty set installs the default one.
  virtual void setProhibitedChars(TextCharSet head, TextCharSet foot);
  virtual void resetProhibitedChars();
  // Pairs map an opener to its closer; range 0 is no limit; nest lets an opener inside an
  // open indent start a further level.
  virtual void setIndent(IndentPairs pairs, int range, bool nest);
  virtual void setWordParts(TextCharSet parts);

  // Puts the block on the current line, breaking the line when it does not fit; true
  // when it would end below the text area (overflow; the block is then not placed).
  virtual bool placeBlock(const std::shared_ptr<CTextBlock>& block);
  // Cuts text into blocks and adds them. On -1 or -2, rest is the text from the start of
  // the block that was refused; else it is empty.
  virtual int addText(std::string_view text, std::string& rest);
  virtual int addText(std::string_view text);
  // One unbreakable block of text with its ruby; "\n" alone starts a new line.
  virtual int addBlock(std::string_view text, std::string_view ruby);
  // With onlyIfNotEmpty, nothing happens on a line without characters.
  virtual void newLine(bool onlyIfNotEmpty);
  // Attaches the object (the click-wait glyph) after the text's end; null only detaches.
  virtual void attachGlyph(std::shared_ptr<IDisplayObject> object,
                           std::shared_ptr<IDisplayObject> owner);

  // Starts a new page; with tweens the old lines animate out meanwhile.
  virtual void clearText(const TextTweenList& tweens);
  virtual void clearTextNow() { clearText({}); }
  // Animates the characters added since the last run (all of them unless continued).
  virtual void runTextTweens(const TextTweenList& tweens, bool continued);
  // Ends the running entering animations at their end values.
  virtual void stopTextTweens();
  virtual bool areTextTweensDone() const;
  virtual bool areClearTweensDone() const;

  virtual std::shared_ptr<CTextLine> createLine();
  virtual std::shared_ptr<CTextBlock> createBlock(std::string_view text, std::string_view ruby);
  virtual std::shared_ptr<CTextChar> createChar(uint16_t code, bool isRuby);
  // Finishes the current line, positions the lines, computes the entire anchor and pushes
  // every laid-out value into the display fields.
  virtual void layoutText();
  virtual CTextTweenOrder collectTweenOrder(int start) const;

  // The pairs of the indent tag's text: characters two at a time, an odd last one ignored.
  static IndentPairs indentPairs(std::string_view pairText, int charset);

  const LineList& getLines() const { return lines_; }
  const LineList& getLeavingLines() const { return leavingLines_; }
  int getCurrentLine() const { return currentLine_; }
  float getCurrentY() const { return currentY_; }
  int getCharCount() const { return charCount_; }
  bool isLayoutDone() const { return layoutDone_; }
  const TextCharSet& getHeadChars() const { return headChars_; }
  const TextCharSet& getFootChars() const { return footChars_; }
  const std::vector<float>& getIndentPositions() const { return indentPositions_; }
  const std::vector<std::string>& getIndentClosers() const { return indentClosers_; }
  // Blocks that a line break carried past the bottom of a full page; the next page
  // starts with them.
  const std::vector<std::shared_ptr<CTextBlock>>& getCarriedOver() const { return carriedOver_; }
  // The shuffle of random-delay animations; seeded so that runs repeat.
  void seedRandom(uint32_t seed) { random_.seed(seed); }

 protected:
  // The character object createChar fills in; subclasses make their own kind.
  virtual std::shared_ptr<CTextChar> newChar(int index);
  const std::shared_ptr<CFontRenderer>& fontRenderer() const { return fontRenderer_; }
  const std::shared_ptr<IDisplayRenderer>& graphicsRenderer() const { return graphicsRenderer_; }
  void copyTextStateFrom(const CTextLayer& other);
  CTextLine& currentLine() { return *lines_[static_cast<std::size_t>(currentLine_)]; }
  // An empty block as wide as the innermost indent.
  std::shared_ptr<CTextBlock> createIndentSpacer(float width);
  void updateIndents(const CTextBlock& block, std::string_view text);
  // Places a block the layer moved itself (carried or moved back); one that no longer
  // fits on the page waits for the next page instead of being lost.
  void replaceBlock(const std::shared_ptr<CTextBlock>& block);
  void startTweens(const LineList& lines, const TextTweenList& tweens, int start,
                   std::set<int>& ids);

 private:
  std::shared_ptr<CFontRenderer> fontRenderer_;
  std::shared_ptr<IDisplayRenderer> graphicsRenderer_;
  CProperty property_;
  int charset_;
  TextCharSet headChars_;
  TextCharSet footChars_;
  IndentPairs indentPairs_;
  int indentRange_ = 0;
  bool indentNest_ = false;
  TextCharSet wordParts_;
  bool layoutDone_ = false;
  bool atLineStart_ = false;
  bool movingBack_ = false;
  std::vector<std::string> indentClosers_;
  std::vector<float> indentPositions_;
  int currentLine_ = 0;
  float currentY_ = 0.0f;
  int charCount_ = 0;
  int tweenStart_ = 0;
  LineList lines_;
  LineList leavingLines_;
  std::set<int> tweeningChars_;
  std::set<int> leavingTweens_;
  std::vector<std::shared_ptr<CTextBlock>> carriedOver_;
  std::mt19937 random_;
};

}  // namespace velmora
