#pragma once
// The variable store that evaluates expressions: integers, quoted strings, variables,
// parentheses and thirteen binary operators, read in one pass over the text.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "variables/variables.h"

namespace velmora {

class CCompute : public CVariables {
 public:
  // Deeper nesting of parentheses and indices fails instead of exhausting the stack.
  static constexpr int kMaxDepth = 256;

  CCompute();

  // The result's text form, or "" when the expression fails. Variables named in it that
  // do not exist are created as the integer 0 (through setInt, so in the main store).
  std::string evaluate(std::string_view text);

  void addQuote(char c) { quotes_[static_cast<unsigned char>(c)] = true; }
  bool isQuote(unsigned char c) const { return quotes_[c]; }
  // The quote characters in ascending byte order.
  std::string quotes() const;
  void setQuotes(std::string_view quotes);

  // Multibyte stepping inside literals and names: 0 Shift_JIS, 1 EUC-JP, 2 UTF-8.
  int charset() const { return charset_; }
  void setCharset(int charset) { charset_ = charset; }

 private:
  class Reader;
  friend class Reader;

  // An operand (op == 0) pointing at a store variable or a temporary, or an operator.
  struct Node {
    CVariant* value = nullptr;
    uint32_t op = 0;
  };

  CVariant* newTemporary();

  std::array<bool, 256> quotes_{};
  // Temporaries are reused between evaluations; a deque keeps their addresses stable.
  std::deque<CVariant> temporaries_;
  std::size_t temporariesUsed_ = 0;
  std::vector<Node> nodes_;
  int charset_;
  bool evaluating_ = false;
};

}  // namespace velmora
