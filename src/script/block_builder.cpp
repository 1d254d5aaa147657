// The block builder of CVelmoraParser: if/elseif/else and loop blocks become jumps
// between list positions while the file is parsed, so the interpreter needs no block stack.

#include "script/velmora_parser.h"

namespace velmora {

bool CVelmoraParser::isBlockTag(const std::string& name) const {
  return name == "if" || name == "elseif" || name == "else" || name == "/if" || name == "loop" ||
         name == "/loop";
}

int32_t CVelmoraParser::appendJump() {
  tags_.emplace_back(kGotoTagName, Params{}, 0);
  return static_cast<int32_t>(tags_.size()) - 1;
}

void CVelmoraParser::setJumpTarget(int32_t index, int32_t target) {
  // insert_or_assign lets a later call overwrite a target already set.
  tags_[static_cast<std::size_t>(index)].params.insert_or_assign(kIndexParamName,
                                                                 std::to_string(target));
}

void CVelmoraParser::buildBlock(const std::string& name, Params& params) {
  // n is the index the next appended tag will take.
  const int32_t n = static_cast<int32_t>(tags_.size());
  if (name == "if") {
    // conditionals_ holds the index of the condition whose false target is still open, or -1 once
    // an else has been seen.
    conditionals_.push_back(n);
    exitJumps_.emplace_back();
    conditionalLines_.push_back(line_);
    tags_.emplace_back(name, std::move(params), line_);
  } else if (name == "elseif") {
    if (conditionals_.empty()) {
      addError("elseif に対応する if が見つかりません。");
    } else if (conditionals_.back() == -1) {
      addError("else の次に elseif がきています。");
    } else {
      // For example if at 0, body at 1, elseif with n = 2: an exit goto goes at 2, the if's false
      // target becomes 3, and the elseif tag sits at 3.
      exitJumps_.back().push_back(appendJump());
      setJumpTarget(conditionals_.back(), n + 1);
      conditionals_.back() = n + 1;
      tags_.emplace_back(name, std::move(params), line_);
    }
  } else if (name == "else") {
    if (conditionals_.empty()) {
      addError("else に対応する if が見つかりません。");
    } else if (conditionals_.back() == -1) {
      addError("else の次に else がきています。");
    } else {
      // else appends no tag of its own, so the false target n + 1 is the first tag after the exit
      // goto.
      exitJumps_.back().push_back(appendJump());
      setJumpTarget(conditionals_.back(), n + 1);
      conditionals_.back() = -1;
    }
  } else if (name == "/if") {
    if (conditionals_.empty()) {
      addError("/if に対応する if が見つかりません。");
    } else {
      // With no else, the last condition's false target is n, the first tag after the block, since
      // /if appends nothing.
      if (conditionals_.back() != -1) setJumpTarget(conditionals_.back(), n);
      for (int32_t jump : exitJumps_.back()) setJumpTarget(jump, n);
      conditionals_.pop_back();
      exitJumps_.pop_back();
      conditionalLines_.pop_back();
    }
  } else if (name == "loop") {
    loops_.push_back(n);
    tags_.emplace_back(name, std::move(params), line_);
  } else if (name == "/loop") {
    if (loops_.empty()) {
      addError("/loop に対応する loop が見つかりません。");
    } else {
      // For example loop at 4 and /loop with n = 9: the goto at 9 returns to 4, and the loop's
      // false target becomes 10.
      setJumpTarget(appendJump(), loops_.back());
      setJumpTarget(loops_.back(), n + 1);
      loops_.pop_back();
    }
  }
}

void CVelmoraParser::closeOpenBlocks() {
  // A block never closed would send a false condition to index 0 and restart the file;
  // it leaves the file instead, and the author is told where the block began.
  const int32_t end = static_cast<int32_t>(tags_.size());
  // Every open block, outermost first, has its open false target and exit jumps sent to the end of
  // the list.
  for (std::size_t i = 0; i < conditionals_.size(); ++i) {
    addError(std::to_string(conditionalLines_[i]) + "行目の if に対応する /if が見つかりません。");
    if (conditionals_[i] != -1) setJumpTarget(conditionals_[i], end);
    for (int32_t jump : exitJumps_[i]) setJumpTarget(jump, end);
  }
  for (int32_t loop : loops_) {
    addError(std::to_string(tags_[static_cast<std::size_t>(loop)].line) +
             "行目の loop に対応する /loop が見つかりません。");
    // An open loop only gets its exit; no jump back is added.
    setJumpTarget(loop, end);
  }
  // Cleared so the next file parsed starts with no open blocks.
  conditionals_.clear();
  exitJumps_.clear();
  conditionalLines_.clear();
  loops_.clear();
}

}  // namespace velmora
