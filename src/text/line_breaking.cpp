// Where lines of a text layer end: automatic breaks with carrying, hanging and moving
// back of line-start-prohibited characters, and hanging indents after opening brackets.
#include <deque>
#include <utility>

#include "text/text_layer.h"

namespace velmora {

void CTextLayer::setProhibitedChars(TextCharSet head, TextCharSet foot) {
  headChars_ = head.empty() ? defaultHeadChars(charset_) : std::move(head);
  footChars_ = foot.empty() ? defaultFootChars(charset_) : std::move(foot);
}

void CTextLayer::resetProhibitedChars() { setProhibitedChars({}, {}); }

void CTextLayer::setIndent(IndentPairs pairs, int range, bool nest) {
  indentPairs_ = std::move(pairs);
  indentRange_ = range;
  indentNest_ = nest;
}

void CTextLayer::setWordParts(TextCharSet parts) { wordParts_ = std::move(parts); }

bool CTextLayer::placeBlock(const std::shared_ptr<CTextBlock>& block) {
  const CProperty& p = property_;
  layoutDone_ = false;
  CTextLine* line = &currentLine();

  // A line without blocks takes any block: breaking it would only make another empty line.
  if (!line->getBlocks().empty() && line->getWidth() + block->getWidth() > p.width) {
    // Blocks that must not end a line go down with the block, in their order; a line keeps
    // at least one block.
    std::deque<std::shared_ptr<CTextBlock>> carried;
    while (line->getBlocks().size() >= 2 &&
           (line->getBlocks().back()->getFlags() & kBlockNoLineEnd) != 0)
      carried.push_front(line->removeLastBlock());
    const bool spacerFollows =
        !indentPositions_.empty() && p.width >= indentPositions_.back() + block->getWidth();
    if (!carried.empty() && line->isBlank() && spacerFollows) {
      // The next line would start with the same spacer and the same blocks and break
      // again, filling the page with empty lines; the blocks stay where they are.
      for (auto& c : carried) line->addBlock(std::move(c));
      carried.clear();
    }
    line->finishLine(p);
    currentY_ += line->getHeight();
    lines_.push_back(createLine());
    currentLine_ = static_cast<int>(lines_.size()) - 1;
    if (!indentPositions_.empty()) {
      if (spacerFollows) {
        currentLine().addBlock(createIndentSpacer(indentPositions_.back()));
      } else {
        // The block cannot follow the indent: the innermost indent ends here.
        indentPositions_.pop_back();
        indentClosers_.pop_back();
      }
    }
    for (const auto& c : carried) replaceBlock(c);
    return placeBlock(block);
  }

  if (currentY_ + block->getHeight() > p.height) return true;

  if (currentLine_ > 0 && (block->getFlags() & kBlockNoLineStart) != 0 && line->isBlank()) {
    CTextLine& previous = *lines_[static_cast<std::size_t>(currentLine_) - 1];
    if (p.hung && !movingBack_ && previous.getWidth() != 0.0f && previous.getWidth() <= p.width) {
      // Hangs past the right edge of the previous line.
      previous.addBlock(block);
      previous.finishLine(p);
      return false;
    }
    if (previous.getBlocks().size() >= 2) {
      // Pulls the previous line's last block down so the line does not start with it.
      movingBack_ = true;
      replaceBlock(previous.removeLastBlock());
      previous.finishLine(p);
      return placeBlock(block);
    }
  }

  movingBack_ = false;
  currentLine().addBlock(block);
  return false;
}

void CTextLayer::replaceBlock(const std::shared_ptr<CTextBlock>& block) {
  if (placeBlock(block)) carriedOver_.push_back(block);
}

void CTextLayer::updateIndents(const CTextBlock& block, std::string_view text) {
  if ((block.getFlags() & kBlockOpensIndent) != 0) {
    const bool tooFar = indentRange_ != 0 && currentLine().getBaseCount() > indentRange_;
    const bool nested = !indentClosers_.empty() && !indentNest_;
    if (tooFar || nested) return;
    const auto pair = indentPairs_.find(text);
    if (pair == indentPairs_.end()) return;
    indentPositions_.push_back(lines_.back()->getWidth());
    indentClosers_.push_back(pair->second);
  } else if ((block.getFlags() & kBlockClosesIndent) != 0 && !indentClosers_.empty()) {
    indentPositions_.pop_back();
    indentClosers_.pop_back();
  }
}

}  // namespace velmora
