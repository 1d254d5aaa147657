// Text animations of a text layer: the step order of characters and blocks, entering
// animations of new text, leaving animations of a cleared page, and the page reset.
#include <algorithm>

#include "display/tween/tween_registry.h"
#include "text/text_layer.h"

namespace velmora {

namespace {

// Ends the tweens in the way given and forgets them.
template <typename F>
void endTweens(std::set<int>& ids, F&& end) {
  // Each id whose tween is still found gets the given ending and is then removed. Ids already gone
  // are skipped, and the set is emptied either way.
  CTweenRegistry& registry = tweenRegistry();
  for (const int id : ids) {
    if (const std::shared_ptr<ITween> tween = registry.find(id)) {
      end(*tween);
      registry.remove(id);
    }
  }
  ids.clear();
}

// A group counts as running while any of its ids is still found in the registry; an empty set
// counts as done.
bool anyRegistered(const std::set<int>& ids) {
  const CTweenRegistry& registry = tweenRegistry();
  return std::any_of(ids.begin(), ids.end(), [&](int id) { return registry.find(id) != nullptr; });
}

}  // namespace

// Computes step numbers for every block whose first index is at least start. Base characters get
// consecutive steps, ruby characters are spread evenly over their block's base steps, and each
// block's step is the number of base characters before it. Example: a block of 2 base and 3 ruby
// characters at step 0 gives base 0, 1 and ruby 0, 0.67, 1.33.
CTextTweenOrder CTextLayer::collectTweenOrder(int start) const {
  CTextTweenOrder order;
  int ordinal = 0;
  int before = 0;
  for (const auto& line : lines_) {
    for (const auto& block : line->getBlocks()) {
      const int first = block->getFirstIndex();
      // startTweens skips blocks by the same test, so both walks visit the same blocks in the same
      // order and the step lists line up.
      if (first < start || first < 0) continue;
      const int b = static_cast<int>(block->getBaseChars().size());
      const int r = static_cast<int>(block->getRubyChars().size());
      const int blockOrdinal = ordinal;
      for (int i = 0; i < b; ++i) order.base.push_back(ordinal++);
      for (int k = 0; k < r; ++k)
        order.ruby.push_back(blockOrdinal + static_cast<double>(k) * b / r);
      order.blocks.push_back(before);
      before += b;
    }
  }
  return order;
}

void CTextLayer::startTweens(const LineList& lines, const TextTweenList& tweens, int start,
                             std::set<int>& ids) {
  const CTextTweenOrder inOrder = collectTweenOrder(start);
  // One shuffle for all random-delay definitions of the run, so they stay in step.
  CTextTweenOrder shuffled;
  const bool anyRandom =
      std::any_of(tweens.begin(), tweens.end(), [](const CTextTween& t) { return t.randomDelay; });
  if (anyRandom) {
    shuffled = inOrder;
    std::shuffle(shuffled.base.begin(), shuffled.base.end(), random_);
    std::shuffle(shuffled.ruby.begin(), shuffled.ruby.end(), random_);
    std::shuffle(shuffled.blocks.begin(), shuffled.blocks.end(), random_);
  }
  for (const CTextTween& tween : tweens) {
    const CTextTweenOrder& order = tween.randomDelay ? shuffled : inOrder;
    std::size_t nextBase = 0, nextRuby = 0, nextBlock = 0;
    // The delay is the definition's delay times the step, cut toward zero: with delay 10, a ruby
    // step of 1.33 waits 13.
    const auto delay = [&tween](double steps) { return static_cast<int32_t>(tween.delay * steps); };
    for (const auto& line : lines) {
      for (const auto& block : line->getBlocks()) {
        const int first = block->getFirstIndex();
        if (first < start || first < 0) continue;
        if (tween.blockMode) {
          // In block mode each block gets one tween, and its characters get none of their own.
          ids.insert(block->startTween(tween, delay(order.blocks[nextBlock++])));
          continue;
        }
        for (const auto& c : block->getBaseChars())
          ids.insert(c->startTween(tween, delay(order.base[nextBase++])));
        for (const auto& c : block->getRubyChars())
          ids.insert(c->startTween(tween, delay(order.ruby[nextRuby++])));
      }
    }
  }
}

void CTextLayer::runTextTweens(const TextTweenList& tweens, bool continued) {
  // Layout runs first so the characters hold their final positions before the offsets start moving
  // them.
  if (!layoutDone_) layoutText();
  if (!continued) tweenStart_ = 0;
  startTweens(lines_, tweens, tweenStart_, tweeningChars_);
  // Characters added after this point form the next continued run.
  tweenStart_ = charCount_;
}

void CTextLayer::stopTextTweens() {
  // finish leaves the properties at their end values, unlike the stop that clearText uses.
  endTweens(tweeningChars_, [](ITween& tween) { tween.finish(); });
}

bool CTextLayer::areTextTweensDone() const { return !anyRegistered(tweeningChars_); }

bool CTextLayer::areClearTweensDone() const { return !anyRegistered(leavingTweens_); }

void CTextLayer::clearText(const TextTweenList& tweens) {
  endTweens(tweeningChars_, [](ITween& tween) { tween.stop(); });
  endTweens(leavingTweens_, [](ITween& tween) { tween.stop(); });
  leavingLines_.clear();
  if (!tweens.empty()) {
    if (!layoutDone_) layoutText();
    // The leaving tweens start from character 0 while the lines are still laid out. The lines then
    // move to leavingLines_ and stay there while they animate.
    startTweens(lines_, tweens, 0, leavingTweens_);
    leavingLines_ = std::move(lines_);
  }
  // Clearing after the move is needed, because a moved-from vector is valid but unspecified.
  lines_.clear();
  layoutDone_ = false;
  charCount_ = 0;
  tweenStart_ = 0;
  currentLine_ = 0;
  currentY_ = 0.0f;
  lines_.push_back(createLine());
  // A new page inside an open indent starts at the innermost indent position.
  if (!indentPositions_.empty())
    currentLine().addBlock(createIndentSpacer(indentPositions_.back()));

  // Blocks a line break carried past the bottom of the last page open the new one.
  std::vector<std::shared_ptr<CTextBlock>> carried = std::move(carriedOver_);
  carriedOver_.clear();
  for (const auto& block : carried) {
    // Carried characters are renumbered from 0 on the new page, so the next run animates them.
    for (const auto& c : block->getBaseChars()) c->setIndex(charCount_++);
    for (const auto& c : block->getRubyChars()) c->setIndex(charCount_++);
    replaceBlock(block);
  }
}

}  // namespace velmora
