#pragma once
// Layer names and dotted paths: numeric names order as depth, others bytewise, and a
// '.' inside a multibyte character never splits a path.

#include <string>
#include <string_view>

namespace velmora {

// Every character a decimal digit, with one optional leading '-'; "" counts as numeric.
bool isNumericLayerName(std::string_view name);
// The name's integer value as atoi reads it, saturated to the int range.
int layerNameValue(std::string_view name);
// Strict order of child names: numeric pairs by value, otherwise unsigned bytes.
bool layerNameLess(std::string_view a, std::string_view b);

struct CLayerNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return layerNameLess(a, b); }
};

// Splits at the first '.' outside a multibyte character (program charset).
// Returns false when there is no separator (rest is then empty).
bool splitLayerPath(std::string_view path, std::string_view& head, std::string_view& rest);

}  // namespace velmora
