/*
 * Reads the tag reference page line by line into a map of tag entries. A "### " heading opens the
 * set of entries that the table rows after it add parameters to, and any other "#" heading closes
 * that set. Names come from backticked words in headings and first cells; the first word of a
 * row's second cell sets the parameter's kind. Problems of the page are collected as errors and
 * never stop the parse. builtinTagReference parses the compiled-in text once.
 */
#include "lint_tag_reference.h"

#include <utility>

namespace velmora::tool {

namespace {

std::string_view trim(std::string_view text) {
  // Carriage returns are trimmed too, so pages with CRLF line ends parse the same.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Every `quoted` word of a heading or a table cell.
std::vector<std::string> quotedNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  // An empty pair `` gives no name, and an unmatched final backtick is ignored.
  while ((at = text.find('`', at)) != std::string_view::npos) {
    const std::size_t end = text.find('`', at + 1);
    if (end == std::string_view::npos) break;
    if (end > at + 1) names.emplace_back(text.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return names;
}

std::vector<std::string_view> tableCells(std::string_view row) {
  std::vector<std::string_view> cells;
  // "| `a` | image |" gives the cells "`a`" and "image".
  row = trim(row);
  if (!row.empty() && row.front() == '|') row.remove_prefix(1);
  if (!row.empty() && row.back() == '|') row.remove_suffix(1);
  std::size_t start = 0;
  while (start <= row.size()) {
    const std::size_t bar = row.find('|', start);
    const std::size_t end = bar == std::string_view::npos ? row.size() : bar;
    cells.push_back(trim(row.substr(start, end - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return cells;
}

}  // namespace

const TTagParam* TTagEntry::findParam(const std::string& name) const {
  for (const TTagParam& param : params) {
    if (param.name == name) return &param;
  }
  return nullptr;
}

EParamKind paramKindOfType(std::string_view type) {
  static constexpr std::pair<std::string_view, EParamKind> kWords[] = {
      {"scenario", EParamKind::kScenario}, {"label", EParamKind::kLabel},
      {"image", EParamKind::kImage},       {"sound", EParamKind::kSound},
      {"video", EParamKind::kVideo},       {"font", EParamKind::kFont},
  };
  // "image, optional" gives kImage; the match is exact, so "images" gives kOther.
  const std::string_view word = type.substr(0, type.find_first_of(" ,;("));
  for (const auto& [name, kind] : kWords) {
    if (word == name) return kind;
  }
  return EParamKind::kOther;
}

CTagReference CTagReference::parse(std::string_view text) {
  CTagReference reference;
  std::vector<TTagEntry*> current;
  int lineNumber = 0;
  std::size_t at = 0;
  // The <= also reads a last line without a newline; a text ending in one yields a final empty
  // line.
  while (at <= text.size()) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (line.rfind("### ", 0) == 0) {
      current.clear();
      const std::vector<std::string> names = quotedNames(line);
      if (names.empty()) {
        reference.errors_.push_back("line " + std::to_string(lineNumber) +
                                    ": a tag heading without a `name`");
      }
      for (const std::string& name : names) {
        const auto [entry, added] = reference.tags_.try_emplace(name);
        // A duplicate keeps its first entry and is not made current, so the rows below add nothing
        // to it.
        if (!added) {
          reference.errors_.push_back("line " + std::to_string(lineNumber) + ": " + name +
                                      " is already listed at line " +
                                      std::to_string(entry->second.line));
          continue;
        }
        entry->second.line = lineNumber;
        current.push_back(&entry->second);
      }
      continue;
    }
    if (line.rfind("#", 0) == 0) {
      current.clear();  // a section heading ends the tag before it
      continue;
    }
    // Header and separator rows hold no backticked names and add nothing.
    if (current.empty() || trim(line).rfind("|", 0) != 0) continue;
    const std::vector<std::string_view> cells = tableCells(line);
    if (cells.empty()) continue;
    if (cells[0] == "*any*") {
      for (TTagEntry* entry : current) entry->anyParams = true;
      continue;
    }
    const std::string_view type = cells.size() > 1 ? cells[1] : std::string_view();
    for (const std::string& name : quotedNames(cells[0])) {
      for (TTagEntry* entry : current) {
        // A name listed twice for an entry keeps its first type.
        if (entry->findParam(name) != nullptr) continue;
        entry->params.push_back({name, std::string(type), paramKindOfType(type)});
      }
    }
  }
  return reference;
}

const TTagEntry* CTagReference::find(const std::string& name) const {
  const auto found = tags_.find(name);
  return found == tags_.end() ? nullptr : &found->second;
}

const CTagReference& builtinTagReference() {
  // Parsed once, on the first call; page errors stay in errors().
  static const CTagReference reference = CTagReference::parse(builtinTagReferenceText());
  return reference;
}

}  // namespace velmora::tool
