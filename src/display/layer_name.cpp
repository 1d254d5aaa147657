/*
 * Orders layer child names and splits dotted layer paths. Names made only of digits, with an
 * optional leading '-', compare by their saturated integer value and all others compare bytewise.
 * Path splitting steps over whole multibyte characters using the program charset.
 */
#include "display/layer_name.h"

#include <climits>

#include "file/encoding.h"
#include "file/process_state.h"

namespace velmora {

bool isNumericLayerName(std::string_view name) {
  std::size_t i = 0;
  // A lone "-" skips to an empty loop and so counts as numeric, just like "".
  if (!name.empty() && name[0] == '-') i = 1;
  for (; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

int layerNameValue(std::string_view name) {
  std::size_t i = 0;
  bool negative = false;
  if (!name.empty() && name[0] == '-') {
    negative = true;
    i = 1;
  }
  long long value = 0;
  // Only the leading digits are read, so "12a" yields 12 and "-" yields 0.
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    value = value * 10 + (name[i] - '0');
    // Stopping once the value passes INT_MAX+1 keeps the long long from overflowing on long digit
    // runs, and the clamps then pick the bound. For example, "-2147483648" reaches exactly
    // INT_MIN, while "99999999999" stops early and returns INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) break;  // saturates below
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool layerNameLess(std::string_view a, std::string_view b) {
  if (isNumericLayerName(a) && isNumericLayerName(b)) {
    return layerNameValue(a) < layerNameValue(b);
  }
  // string_view compares as unsigned char (char_traits<char>::compare is memcmp-like).
  return a.compare(b) < 0;
}

bool splitLayerPath(std::string_view path, std::string_view& head, std::string_view& rest) {
  const int charset = programCharset();
  std::size_t i = 0;
  while (i < path.size()) {
    const unsigned char byte = static_cast<unsigned char>(path[i]);
    if (byte == '.') {
      head = path.substr(0, i);
      rest = path.substr(i + 1);
      return true;
    }
    const int extra = leadExtra(byte, charset);
    // A lead byte advances past its trail bytes, so a trail byte equal to '.' is never taken as
    // the separator. A zero or negative count moves one byte.
    i += 1 + static_cast<std::size_t>(extra > 0 ? extra : 0);
  }
  head = path;
  rest = std::string_view();
  return false;
}

}  // namespace velmora
