/*
 * Evaluates expression text to the text form of its value. A Reader walks the text with one cursor
 * and pushes operands and operators as Nodes onto the store's shared nodes_. Each parenthesis or
 * name index recurses into readExpression, which marks where its segment starts, lets apply reduce
 * that segment and then truncates it again. Values are store variables or pooled temporaries, and
 * evaluate's guard resets the nodes, the pool and the busy flag however the evaluation ends.
 */
#include "variables/compute.h"

#include <cstring>
#include <limits>

#include "file/encoding.h"
#include "file/process_state.h"

namespace velmora {

namespace {

// Operator codes form a bit set; the level is the pass that applies them.
enum : uint32_t {
  kOpMul = 0x4,
  kOpDiv = 0x8,
  kOpMod = 0x10,
  kOpAdd = 0x20,
  kOpSub = 0x40,
  kOpLess = 0x200,
  kOpGreater = 0x400,
  kOpLessEqual = 0x800,
  kOpGreaterEqual = 0x1000,
  kOpEqual = 0x2000,
  kOpNotEqual = 0x4000,
  kOpAnd = 0x40000,
  kOpOr = 0x80000,
};

// Lower levels bind tighter: in 1+2*3 the level 1 pass turns 2*3 into 6 before the level 2 pass
// adds. kOpOr is the code left for level 6.
int levelOf(uint32_t op) {
  if (op & (kOpMul | kOpDiv | kOpMod)) return 1;
  if (op & (kOpAdd | kOpSub)) return 2;
  if (op & (kOpLess | kOpGreater | kOpLessEqual | kOpGreaterEqual)) return 3;
  if (op & (kOpEqual | kOpNotEqual)) return 4;
  if (op & kOpAnd) return 5;
  return 6;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Arithmetic goes through uint32_t so that overflow wraps instead of being signed overflow:
// 2147483647 + 1 gives -2147483648.
int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace

// One evaluation: the cursor over the text and the recursive reader of (sub)expressions.
class CCompute::Reader {
 public:
  Reader(CCompute& store, const char* begin, const char* end)
      : store_(store), p_(begin), end_(end) {}

  // The value of the (sub)expression starting at the cursor, or nullptr on failure.
  CVariant* readExpression(int depth);

 private:
  // Recognises an operator at p; its code and length, or 0.
  uint32_t operatorAt(const char* p, int* length) const;
  // The bytes of the character starting at p, never past the end.
  std::size_t characterLength(const char* p) const;
  // Strings, names and parentheses use this to refuse an operand directly after another operand.
  bool lastIsOperatorOrEmpty(std::size_t base) const {
    auto& nodes = store_.nodes_;
    return nodes.size() == base || nodes.back().op != 0;
  }
  bool readNumber(std::size_t base);
  bool readString(std::size_t base);
  // Returns false on failure; *closing is set when a ")" ended the name.
  bool readName(std::size_t base, int depth, bool* closing);
  CVariant* apply(std::size_t base);
  CVariant* operate(uint32_t op, CVariant& left, CVariant& right);

  CCompute& store_;
  const char* p_;
  const char* end_;
};

uint32_t CCompute::Reader::operatorAt(const char* p, int* length) const {
  char c = *p;
  // Letters, digits and "." dominate names; they never start an operator.
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'z') || c == '.') return 0;
  char n = p + 1 < end_ ? p[1] : '\0';
  *length = 2;
  if (c == '&' && n == '&') return kOpAnd;
  if (c == '|' && n == '|') return kOpOr;
  if (c == '!' && n == '=') return kOpNotEqual;
  if (c == '<' && n == '=') return kOpLessEqual;
  if (c == '=' && n == '=') return kOpEqual;
  if (c == '>' && n == '=') return kOpGreaterEqual;
  *length = 1;
  // A single character before =, & or | is no operator, so a lone = or & falls through to name
  // reading.
  if (n == '=' || n == '&' || n == '|') return 0;
  switch (c) {
    case '%':
      return kOpMod;
    case '*':
      return kOpMul;
    case '+':
      return kOpAdd;
    case '-':
      return kOpSub;
    case '/':
      return kOpDiv;
    case '<':
      return kOpLess;
    case '>':
      return kOpGreater;
    default:
      return 0;
  }
}

// The count from leadExtra is clamped so that a character cut off by the end never steps past
// end_.
std::size_t CCompute::Reader::characterLength(const char* p) const {
  if (static_cast<unsigned char>(*p) < 0x80) return 1;  // no charset has ASCII lead bytes
  std::size_t n = 1 + leadExtra(static_cast<unsigned char>(*p), store_.charset_);
  std::size_t left = static_cast<std::size_t>(end_ - p);
  return n < left ? n : left;
}

// Reads until a ) or the end of text, so an unclosed ( is ended by the end of text rather than
// failing.
CVariant* CCompute::Reader::readExpression(int depth) {
  auto& nodes = store_.nodes_;
  const std::size_t base = nodes.size();
  while (p_ < end_) {
    char c = *p_;
    if (isBlank(c)) {
      ++p_;
    } else if (isDigit(c)) {
      if (!readNumber(base)) return nullptr;
    } else if (store_.isQuote(static_cast<unsigned char>(c))) {
      if (!readString(base)) return nullptr;
    } else if (int length; uint32_t op = operatorAt(p_, &length)) {
      nodes.push_back({nullptr, op});
      p_ += length;
    } else if (c == '(') {
      // A ( may not follow an operand, and nesting past kMaxDepth fails instead of recursing
      // further.
      if (!lastIsOperatorOrEmpty(base) || depth >= kMaxDepth) return nullptr;
      ++p_;
      CVariant* value = readExpression(depth + 1);
      if (!value) return nullptr;
      nodes.push_back({value, 0});
    } else if (c == ')') {
      ++p_;
      break;
    } else {
      bool closing = false;
      if (!readName(base, depth, &closing)) return nullptr;
      // A name ended by ) has already consumed it, which closes this segment as well.
      if (closing) break;
    }
  }
  CVariant* result = apply(base);
  // The result survives the truncation because it points at a store variable or a pooled
  // temporary, not into nodes_.
  nodes.resize(base);
  return result;
}

bool CCompute::Reader::readNumber(std::size_t base) {
  auto& nodes = store_.nodes_;
  int64_t value = 0;
  if (*p_ == '0' && p_ + 1 < end_ && (p_[1] == 'x' || p_[1] == 'X')) {
    p_ += 2;
    for (int d; p_ < end_ && (d = hexValue(*p_)) >= 0; ++p_) {
      value = value * 16 + d;
      // Clamping at each digit keeps the int64 from overflowing: 99999999999 reads as 2147483647.
      if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    }
  } else {
    for (; p_ < end_ && isDigit(*p_); ++p_) {
      value = value * 10 + (*p_ - '0');
      if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    }
  }
  if (nodes.size() > base) {
    std::size_t last = nodes.size() - 1;
    // A literal right after an operand, as in 2 3, fails.
    if (nodes[last].op == 0) return false;
    // An operator at the start or after another operator is the literal's sign.
    if (last == base || nodes[last - 1].op != 0) {
      // In 3*-2 the - is popped and -2 is pushed; in 5-2 the - follows an operand and stays
      // binary. Only + and - may act as signs.
      if (nodes[last].op == kOpSub)
        value = -value;
      else if (nodes[last].op != kOpAdd)
        return false;
      nodes.pop_back();
    }
  }
  CVariant* literal = store_.newTemporary();
  literal->setInt(static_cast<int32_t>(value));
  nodes.push_back({literal, 0});
  return true;
}

bool CCompute::Reader::readString(std::size_t base) {
  ++p_;  // the opening quote
  std::string text;
  while (true) {
    if (p_ >= end_) return true;  // an unterminated literal is dropped
    unsigned char c = static_cast<unsigned char>(*p_);
    // Any quote character ends the literal, not only the one that opened it. A backslash makes the
    // next character part of the text, even if it is a quote.
    if (store_.isQuote(c)) {
      ++p_;
      break;
    }
    if (c == '\\') {
      ++p_;
      if (p_ >= end_) return true;
    }
    // Whole characters are copied, so a multibyte trail byte that equals a quote or backslash is
    // not taken for one.
    std::size_t n = characterLength(p_);
    text.append(p_, n);
    p_ += n;
  }
  if (!lastIsOperatorOrEmpty(base)) return false;
  CVariant* literal = store_.newTemporary();
  literal->setString(text);
  store_.nodes_.push_back({literal, 0});
  return true;
}

bool CCompute::Reader::readName(std::size_t base, int depth, bool* closing) {
  std::string prefix;
  bool indexed = false;
  const char* segment = p_;
  while (p_ < end_) {
    char c = *p_;
    if (isBlank(c)) break;
    if (store_.isQuote(static_cast<unsigned char>(c))) return false;
    // An index is evaluated and its text spliced into the name: with i set to 2, a(i+1) names the
    // variable a3.
    if (c == '(') {
      if (depth >= kMaxDepth) return false;
      prefix.append(segment, p_);
      ++p_;
      CVariant* index = readExpression(depth + 1);
      if (!index) return false;
      prefix += index->toString();
      indexed = true;
      segment = p_;
      continue;
    }
    if (c == ')') {
      *closing = true;
      break;
    }
    int length;
    if (operatorAt(p_, &length)) break;
    p_ += characterLength(p_);
  }
  if (!lastIsOperatorOrEmpty(base)) return false;
  std::string_view name;
  if (indexed) {
    prefix.append(segment, p_);
    name = prefix;
  } else {
    name = std::string_view(segment, static_cast<std::size_t>(p_ - segment));
  }
  // Consuming the ) here lets the calling readExpression stop without reading it again.
  if (*closing) ++p_;
  CVariant* variable = store_.find(name);
  // A missing name is created as the integer 0 and looked up again; if that lookup also fails, so
  // does the expression.
  if (!variable) {
    store_.setInt(name, 0);
    variable = store_.find(name);
    if (!variable) return false;
  }
  store_.nodes_.push_back({variable, 0});
  return true;
}

// Reduces the segment in six passes, compacting in place with out as the write index. Each
// operator of the current level combines the last written operand with the next node, which is
// then skipped. For 8-3-2 the first - writes 5 over 8 and the second writes 3 over 5, so each
// level applies left to right.
CVariant* CCompute::Reader::apply(std::size_t base) {
  auto& nodes = store_.nodes_;
  std::size_t end = nodes.size();
  if (end == base) return nullptr;
  if (end == base + 1) return nodes[base].op == 0 ? nodes[base].value : nullptr;
  for (int level = 1; level <= 6; ++level) {
    std::size_t out = base;
    for (std::size_t i = base; i < end; ++i) {
      Node node = nodes[i];
      // A + or - that opens the segment is a sign and is copied through unapplied, as for -x.
      if (node.op == 0 || levelOf(node.op) != level || (level == 2 && i == base)) {
        nodes[out++] = node;
        continue;
      }
      // Both neighbours must be operands, so a trailing + or a && || b fails the expression.
      if (out == base || nodes[out - 1].op != 0 || i + 1 >= end || nodes[i + 1].op != 0) {
        return nullptr;
      }
      CVariant* result = operate(node.op, *nodes[out - 1].value, *nodes[i + 1].value);
      if (!result) return nullptr;
      nodes[out - 1].value = result;
      ++i;
    }
    end = out;
  }
  // A leading sign left in front of an operand means there is no value.
  return nodes[base].op == 0 ? nodes[base].value : nullptr;
}

CVariant* CCompute::Reader::operate(uint32_t op, CVariant& left, CVariant& right) {
  int32_t result = 0;
  switch (op) {
    case kOpMul:
      result = wrapMul(left.toInt(), right.toInt());
      break;
    case kOpDiv:
    case kOpMod: {
      int32_t a = left.toInt();
      int32_t b = right.toInt();
      // A zero divisor fails the whole expression.
      if (b == 0) return nullptr;
      // The one quotient that does not fit wraps: INT_MIN / -1 is INT_MIN, remainder 0.
      if (b == -1)
        result = op == kOpDiv ? wrapSub(0, a) : 0;
      else
        result = op == kOpDiv ? a / b : a % b;
      break;
    }
    case kOpAdd:
      // When either side is not numeric, + joins the two text forms instead of adding.
      if (!left.isNumeric() || !right.isNumeric()) {
        CVariant* text = store_.newTemporary();
        std::string joined;
        joined.reserve(left.toString().size() + right.toString().size());
        joined += left.toString();
        joined += right.toString();
        text->setString(joined);
        return text;
      }
      result = wrapAdd(left.toInt(), right.toInt());
      break;
    case kOpSub:
      result = wrapSub(left.toInt(), right.toInt());
      break;
    case kOpLess:
      result = left.toInt() < right.toInt();
      break;
    case kOpGreater:
      result = left.toInt() > right.toInt();
      break;
    case kOpLessEqual:
      result = left.toInt() <= right.toInt();
      break;
    case kOpGreaterEqual:
      result = left.toInt() >= right.toInt();
      break;
    case kOpEqual:
    case kOpNotEqual: {
      // Equality compares text when either side is a string and integers otherwise; the ordering
      // operators above always compare toInt values.
      bool equal = (left.isString() || right.isString()) ? left.toString() == right.toString()
                                                         : left.toInt() == right.toInt();
      result = equal == (op == kOpEqual);
      break;
    }
    case kOpAnd:
      result = left.toInt() != 0 && right.toInt() != 0;
      break;
    default:
      result = left.toInt() != 0 || right.toInt() != 0;
      break;
  }
  CVariant* value = store_.newTemporary();
  value->setInt(result);
  return value;
}

CCompute::CCompute() : charset_(programCharset()) {}

std::string CCompute::evaluate(std::string_view text) {
  if (evaluating_) return std::string();  // evaluations never overlap
  // The text ends at its first NUL, as a C string would.
  const void* nul = std::memchr(text.data(), '\0', text.size());
  const char* end = nul ? static_cast<const char*>(nul) : text.data() + text.size();
  // Per-evaluation state is released however the evaluation ends (even by bad_alloc).
  struct Release {
    CCompute& store;
    ~Release() {
      store.nodes_.clear();
      store.temporariesUsed_ = 0;
      // Once the pool grows beyond 1024 temporaries it is freed; below that it is kept for the
      // next evaluation.
      if (store.temporaries_.size() > 1024) store.temporaries_.clear();
      store.evaluating_ = false;
    }
  } release{*this};
  // The flag is raised only after release exists, so every way out of this function lowers it
  // again.
  evaluating_ = true;
  Reader reader(*this, text.data(), end);
  CVariant* value = reader.readExpression(0);
  // The text is built before release's destructor runs, while a temporary result is still alive.
  return value ? value->toString() : std::string();
}

// Reuses the next pool slot, reset to the integer 0, or appends a new one. Appending to a deque
// keeps earlier elements in place, so pointers already held in nodes_ stay valid.
CVariant* CCompute::newTemporary() {
  if (temporariesUsed_ < temporaries_.size()) {
    CVariant* t = &temporaries_[temporariesUsed_++];
    t->setInt(0);
    return t;
  }
  temporaries_.emplace_back();
  ++temporariesUsed_;
  return &temporaries_.back();
}

std::string CCompute::quotes() const {
  std::string result;
  for (int c = 0; c < 256; ++c) {
    if (quotes_[c]) result += static_cast<char>(c);
  }
  return result;
}

void CCompute::setQuotes(std::string_view quotes) {
  // Clearing first makes the argument the whole set; an empty argument leaves no quote characters.
  quotes_.fill(false);
  for (char c : quotes) addQuote(c);
}

}  // namespace velmora
