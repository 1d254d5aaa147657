/*
 * Converts between argv and one command-line text. joinArguments quotes words so that
 * parseCommandLine reads them back as values. parseCommandLine walks the text with one cursor,
 * turning words that start with '/' or '-' into options and other words into numbered positionals.
 */
#include "app/command_line.h"

namespace velmora {

ArgumentMap parseCommandLine(const std::string& text) {
  ArgumentMap arguments;
  std::size_t pos = 0;
  int positional = 0;
  auto skipSpaces = [&] {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  };
  auto isOptionStart = [&] { return pos < text.size() && (text[pos] == '/' || text[pos] == '-'); };

  skipSpaces();
  while (pos < text.size()) {
    std::string key;
    if (isOptionStart()) {
      ++pos;
      std::size_t end = text.find(' ', pos);
      if (end == std::string::npos) end = text.size();
      key = text.substr(pos, end - pos);
      pos = end;
      skipSpaces();
      // A following option (or the end) leaves this one without a value.
      if (pos >= text.size() || isOptionStart()) {
        arguments[key] = std::string();
        continue;
      }
    } else {
      // Example: "game -frames 5 extra" gives "0"=game, "frames"=5 and "1"=extra; a repeated
      // option keeps its last value, since each assignment overwrites the map entry.
      key = std::to_string(positional++);
    }
    std::string value;
    // A quoted value runs to the matching quote and may hold spaces; an unclosed quote takes the
    // rest of the text.
    if (text[pos] == '"' || text[pos] == '\'') {
      const char quote = text[pos++];
      std::size_t end = text.find(quote, pos);
      if (end == std::string::npos) {
        value = text.substr(pos);
        pos = text.size();
      } else {
        value = text.substr(pos, end - pos);
        pos = end + 1;
      }
    } else {
      std::size_t end = text.find(' ', pos);
      if (end == std::string::npos) end = text.size();
      value = text.substr(pos, end - pos);
      pos = end;
    }
    skipSpaces();
    arguments[key] = std::move(value);
  }
  return arguments;
}

std::string joinArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text.push_back(' ');
    // "/a/b" is a Linux path, not the option "a/b": quoting makes it a value.
    const bool absolutePath =
        !argument.empty() && argument[0] == '/' && argument.find('/', 1) != std::string::npos;
    if (argument.find(' ') == std::string::npos && !absolutePath) {
      text += argument;
    } else {
      // Double quotes are the default, and single quotes are used when the word holds a double
      // quote, which the parser would otherwise take as the closing quote.
      const char quote = argument.find('"') == std::string::npos ? '"' : '\'';
      text.push_back(quote);
      text += argument;
      text.push_back(quote);
    }
  }
  return text;
}

}  // namespace velmora
