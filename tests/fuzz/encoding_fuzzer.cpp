// Feeds arbitrary bytes to code detection and every conversion pair.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr int kCodes[] = {2, 3, 4, 5, 7, 8, 9};
  // The first byte picks both codes: its remainder by 7 picks the source, and its quotient by 7,
  // again reduced mod 7, picks the target. For example, byte 10 gives from kCodes[3]=5 and to
  // kCodes[1]=3.
  const int from = kCodes[data[0] % 7];
  const int to = kCodes[(data[0] / 7) % 7];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  velmora::detectCode(text, text.size());
  velmora::convertCode(text, from, to);
  // Each of charsets 0 to 2 is tried on the same bytes.
  for (int charset = 0; charset < 3; ++charset) {
    velmora::countCharacters(text, charset);
    velmora::toUpperMultibyte(text, charset);
  }
  return 0;
}
