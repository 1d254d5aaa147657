/*
 * Converts text among ASCII, Shift_JIS (as CP932), JIS, EUC-JP, UTF-8 and both UTF-16 byte orders.
 * Every conversion passes through UTF-16. The two legacy multibyte codes go through iconv, with
 * descriptors cached per thread. JIS is rewritten byte by byte to or from EUC-JP. UTF-8 and UTF-16
 * are handled directly. Bad input becomes U+FFFD when decoding and '?' when encoding, so
 * conversion never stops early on one bad character. The public helpers at the end measure, count,
 * replace and upper-case text one whole character at a time for a given charset.
 */
#include "file/encoding.h"

#include <iconv.h>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file/process_state.h"
#include "file/utf8_decode.h"

namespace velmora {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
// An explicit byte order keeps iconv from writing a byte-order mark, and it lets its output bytes
// be read directly as native char16_t.
constexpr const char* kUtf16Native =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
// CP932 as Windows has it (NEC and IBM extensions); EUC-JP-MS carries the same
// repertoire, so text moves between the legacy codes without loss.
constexpr const char* kSjisName = "CP932";
constexpr const char* kEucName = "EUC-JP-MS";

// This is the value iconv_open returns when it fails.
const iconv_t kBadDescriptor = reinterpret_cast<iconv_t>(-1);

// Opening a descriptor costs far more than a short conversion, so each thread keeps one
// per direction; thread_local keeps the surface loader thread off the main thread's.
// Encoding names are the constants above, so a direction is known by its two pointers.
class IconvCache final {
 public:
  IconvCache() = default;
  IconvCache(const IconvCache&) = delete;
  IconvCache& operator=(const IconvCache&) = delete;
  ~IconvCache() {
    for (const Entry& entry : entries_) {
      if (entry.descriptor != kBadDescriptor) iconv_close(entry.descriptor);
    }
  }

  // Directions are matched by pointer identity, so callers must pass the constants above. A reused
  // descriptor is reset to its initial shift state, so a conversion left unfinished does not
  // affect the next one. A failed open is cached too and returned every time.
  iconv_t get(const char* to, const char* from) {
    for (const Entry& entry : entries_) {
      if (entry.to == to && entry.from == from) {
        if (entry.descriptor != kBadDescriptor) {
          iconv(entry.descriptor, nullptr, nullptr, nullptr, nullptr);
        }
        return entry.descriptor;
      }
    }
    entries_.push_back({to, from, iconv_open(to, from)});
    return entries_.back().descriptor;
  }

 private:
  struct Entry {
    const char* to;
    const char* from;
    iconv_t descriptor;
  };
  std::vector<Entry> entries_;
};

IconvCache& iconvCache() {
  thread_local IconvCache cache;
  return cache;
}

// Bytes to skip where the decoder stopped: a well-formed but unassigned double-byte code
// is one character, so its trail byte is not read again as a character of its own.
size_t rejectedLength(const char* at, size_t left, const char* from) {
  const auto byte = [at](size_t k) { return static_cast<unsigned char>(at[k]); };
  const auto eucByte = [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; };
  if (from == kSjisName && left >= 2) {
    const unsigned char lead = byte(0);
    const unsigned char trail = byte(1);
    const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (isLead && trail >= 0x40 && trail <= 0xFC && trail != 0x7F) return 2;
  } else if (from == kEucName && left >= 2) {
    if (eucByte(byte(0)) && eucByte(byte(1))) return 2;
    // A kana prefix 0x8E with its byte is two bytes, and the 0x8F prefix for the supplementary set
    // is three.
    if (byte(0) == 0x8E && byte(1) >= 0xA1 && byte(1) <= 0xDF) return 2;
    if (byte(0) == 0x8F && left >= 3 && eucByte(byte(1)) && eucByte(byte(2))) return 3;
  }
  return 1;
}

// Decodes as far as possible: a sequence that is no valid character becomes U+FFFD and
// decoding goes on after it, so one stray byte never loses the rest of a text.
std::u16string decodeToUtf16(std::string_view in, const char* from) {
  std::u16string out;
  iconv_t cd = iconvCache().get(kUtf16Native, from);
  // Empty input, or a direction iconv cannot open, gives an empty result.
  if (cd == kBadDescriptor || in.empty()) return out;
  // Each input byte yields at most one UTF-16 unit.
  out.reserve(in.size());
  // iconv takes a char** but does not write through the input pointer.
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char16_t buffer[1024];
  while (left > 0) {
    char* dst = reinterpret_cast<char*>(buffer);
    size_t room = sizeof(buffer);
    const size_t result = iconv(cd, &src, &left, &dst, &room);
    // errno is saved before append can overwrite it.
    const int error = errno;
    // The converted output is appended before the error is examined, so nothing decoded is lost.
    // The byte count is halved to get units.
    out.append(buffer, static_cast<size_t>(dst - reinterpret_cast<char*>(buffer)) / 2);
    if (result != static_cast<size_t>(-1)) break;
    // E2BIG only means the buffer is full, and the next pass continues from where it stopped.
    if (error == E2BIG) continue;
    out.push_back(kReplacement);
    if (error != EILSEQ) break;  // EINVAL: an incomplete character ends the input
    const size_t skip = rejectedLength(src, left, from);
    src += skip;
    left -= skip;
    // The shift state is reset after a skip so decoding restarts cleanly at the next byte.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

bool isPrivateUse(char16_t unit) { return unit >= 0xE000 && unit <= 0xF8FF; }

// Encodes into a legacy Japanese code. Private-use units are dropped (user-defined
// characters have no agreed mapping); every other unmappable unit becomes '?'.
std::string encodeLegacy(std::u16string_view in, const char* to) {
  std::string out;
  iconv_t cd = iconvCache().get(to, kUtf16Native);
  if (cd == kBadDescriptor) return out;
  std::u16string filtered;
  filtered.reserve(in.size());
  for (char16_t unit : in) {
    if (!isPrivateUse(unit)) filtered.push_back(unit);
  }
  // Two bytes per unit is the usual size of a double-byte code.
  out.reserve(filtered.size() * 2);
  char* src = reinterpret_cast<char*>(filtered.data());
  // left counts bytes, so the UTF-16 units occupy twice as many bytes.
  size_t left = filtered.size() * 2;
  char buffer[2048];
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof(buffer);
    const size_t result = iconv(cd, &src, &left, &dst, &room);
    const int error = errno;
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (result != static_cast<size_t>(-1)) break;
    if (error == E2BIG) continue;
    out.push_back('?');
    // Encoding stops on an incomplete final unit, or once fewer than two bytes remain.
    if (error != EILSEQ || left < 2) break;
    // Exactly one unit is skipped past the character that could not be mapped.
    src += 2;
    left -= 2;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

// Writes one code point as 1 to 4 UTF-8 bytes. For example, U+00E9 gives 0xC0|(0xE9>>6)=0xC3 and
// 0x80|(0xE9&0x3F)=0xA9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Byte-wise ISO-2022-JP <-> EUC-JP: the escape sequences only select which JIS set the
// 7-bit pairs belong to, and EUC-JP writes the same pairs with the high bit set.
enum class JisSet { Ascii, X0208, Kana, X0212 };

// For example, ESC $ B followed by 0x30 0x21 gives 0xB0 0xA1. In kana mode, 0x31 gives 0x8E 0xB1.
std::string jisToEuc(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  JisSet set = JisSet::Ascii;
  const auto malformed = [&out] { out.push_back('\xFF'); };  // decodes to U+FFFD
  size_t i = 0;
  while (i < in.size()) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    if (b == 0x1B) {
      const std::string_view rest = in.substr(i + 1);
      // The escape sequences for X0208 and ASCII are three bytes including ESC, while the one for
      // X0212 is four.
      if (rest.starts_with("$B") || rest.starts_with("$@")) {
        set = JisSet::X0208, i += 3;
      } else if (rest.starts_with("$(D")) {
        set = JisSet::X0212, i += 4;
      } else if (rest.starts_with("(I")) {
        set = JisSet::Kana, i += 3;
      } else if (rest.starts_with("(B") || rest.starts_with("(J")) {
        set = JisSet::Ascii, i += 3;
      } else {
        // An unknown escape passes through as a plain ESC, and the bytes after it are read
        // normally.
        out.push_back('\x1B'), ++i;
      }
      continue;
    }
    if (b == 0x0E) {
      set = JisSet::Kana, ++i;
      continue;
    }
    if (b == 0x0F) {
      set = JisSet::Ascii, ++i;
      continue;
    }
    // Bytes of 8-bit katakana are taken as kana whichever set is selected.
    if (b >= 0xA1 && b <= 0xDF) {  // 8-bit JIS katakana
      out.push_back('\x8E'), out.push_back(static_cast<char>(b)), ++i;
      continue;
    }
    if (b >= 0x80) {
      malformed(), ++i;
      continue;
    }
    // Controls, space and DEL pass through in every set, and every byte passes through in ASCII.
    if (b < 0x21 || b == 0x7F || set == JisSet::Ascii) {
      out.push_back(static_cast<char>(b)), ++i;
      continue;
    }
    if (set == JisSet::Kana) {
      // Only 0x21–0x5F are kana positions. Higher bytes are malformed.
      if (b <= 0x5F) {
        out.push_back('\x8E'), out.push_back(static_cast<char>(b | 0x80));
      } else {
        malformed();
      }
      ++i;
      continue;
    }
    // A missing second byte reads as 0 and counts as malformed. Only the first byte is consumed,
    // so the next byte is tried again as a lead.
    const unsigned char b2 = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : 0;
    if (b2 < 0x21 || b2 > 0x7E) {
      malformed(), ++i;
      continue;
    }
    if (set == JisSet::X0212) out.push_back('\x8F');
    out.push_back(static_cast<char>(b | 0x80));
    out.push_back(static_cast<char>(b2 | 0x80));
    i += 2;
  }
  return out;
}

// Escape sequences are written only when the set changes, so a run of characters from one set
// costs one escape.
std::string eucToJis(std::string_view in) {
  std::string out;
  // The extra 8 bytes leave room for the escapes at the start and the end.
  out.reserve(in.size() + 8);
  JisSet set = JisSet::Ascii;
  const auto select = [&](JisSet wanted) {
    if (set == wanted) return;
    set = wanted;
    switch (wanted) {
      case JisSet::Ascii:
        out += "\x1B(B";
        break;
      case JisSet::X0208:
        out += "\x1B$B";
        break;
      case JisSet::Kana:
        out += "\x1B(I";
        break;
      case JisSet::X0212:
        out += "\x1B$(D";
        break;
    }
  };
  size_t i = 0;
  while (i < in.size()) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      select(JisSet::Ascii);
      out.push_back(static_cast<char>(b)), ++i;
    } else if (b == 0x8E && i + 1 < in.size()) {
      select(JisSet::Kana);
      // Clearing the high bit turns EUC bytes back into 7-bit JIS pairs.
      out.push_back(static_cast<char>(in[i + 1] & 0x7F)), i += 2;
    } else if (b == 0x8F && i + 2 < in.size()) {
      select(JisSet::X0212);
      out.push_back(static_cast<char>(in[i + 1] & 0x7F));
      out.push_back(static_cast<char>(in[i + 2] & 0x7F)), i += 3;
    } else if (i + 1 < in.size()) {
      select(JisSet::X0208);
      out.push_back(static_cast<char>(b & 0x7F));
      out.push_back(static_cast<char>(in[i + 1] & 0x7F)), i += 2;
    } else {
      ++i;
    }
  }
  // The output always ends back in ASCII.
  select(JisSet::Ascii);
  return out;
}

// An odd final byte is dropped.
std::u16string bytesToUtf16(std::string_view in, bool bigEndian) {
  std::u16string out;
  out.reserve(in.size() / 2);
  for (size_t i = 0; i + 1 < in.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    const auto b1 = static_cast<unsigned char>(in[i + 1]);
    out.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
  }
  return out;
}

std::string utf16ToBytes(std::u16string_view in, bool bigEndian) {
  std::string out;
  out.reserve(in.size() * 2);
  for (char16_t unit : in) {
    const char hi = static_cast<char>(unit >> 8);
    const char lo = static_cast<char>(unit & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  }
  return out;
}

// Codes outside this list make convertCode return its input unchanged.
bool isConvertible(int code) {
  switch (code) {
    case kCodeAscii:
    case kCodeSjis:
    case kCodeJis:
    case kCodeEucJp:
    case kCodeUtf8:
    case kCodeUtf16BE:
    case kCodeUtf16LE:
      return true;
    default:
      return false;
  }
}

std::u16string toUtf16(std::string_view text, int code) {
  switch (code) {
    // ASCII is decoded as Shift_JIS, which leaves 7-bit bytes as they are.
    case kCodeAscii:  // 7-bit text is read with the Japanese ANSI code page
    case kCodeSjis:
      return sjisToUtf16(text);
    case kCodeJis:
      return decodeToUtf16(jisToEuc(text), kEucName);
    case kCodeEucJp:
      return decodeToUtf16(text, kEucName);
    case kCodeUtf8:
      return utf8ToUtf16(text);
    case kCodeUtf16BE:
      return bytesToUtf16(text, true);
    // After the isConvertible check only kCodeUtf16LE reaches this default.
    default:
      return bytesToUtf16(text, false);
  }
}

std::string fromUtf16(std::u16string_view text, int code) {
  switch (code) {
    case kCodeAscii:
    case kCodeSjis:
      return utf16ToSjis(text);
    case kCodeJis:
      return eucToJis(encodeLegacy(text, kEucName));
    case kCodeEucJp:
      return encodeLegacy(text, kEucName);
    case kCodeUtf8:
      return utf16ToUtf8(text);
    case kCodeUtf16BE:
      return utf16ToBytes(text, true);
    default:
      return utf16ToBytes(text, false);
  }
}

}  // namespace

// The same code on both sides, or an unknown code on either side, returns an unchanged copy. Any
// other pair is converted through UTF-16.
std::string convertCode(std::string_view text, int from, int to) {
  if (from == to || !isConvertible(from) || !isConvertible(to)) return std::string(text);
  return fromUtf16(toUtf16(text, from), to);
}

// ASCII takes the fast path. An invalid sequence becomes U+FFFD and only one byte is consumed, so
// decoding can resync at the next byte.
std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    const unsigned char b = at(i);
    if (b < 0x80) {
      out.push_back(b), ++i;
      continue;
    }
    const Utf8Sequence seq = decodeUtf8At(text, i);
    if (seq.status != Utf8Sequence::kValid) {
      out.push_back(kReplacement), ++i;
      continue;
    }
    char32_t cp = seq.codePoint;
    const size_t length = seq.length;
    // Code points above the BMP become surrogate pairs. For example, U+1F600 minus 0x10000 is
    // 0xF600, which gives 0xD800+0x3D=0xD83D and 0xDC00+0x200=0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Three bytes per unit is enough for the worst case: a BMP unit needs at most 3 bytes, and a
  // pair needs 4 bytes for 2 units.
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate followed by a low one is joined, so 0xD83D 0xDE00 gives back 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      appendUtf8(out,
                 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(out, kReplacement);  // a lone surrogate has no UTF-8 form
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

std::u16string sjisToUtf16(std::string_view text) { return decodeToUtf16(text, kSjisName); }

std::string utf16ToSjis(std::u16string_view text) { return encodeLegacy(text, kSjisName); }

std::string utf8ToSjis(std::string_view text) { return utf16ToSjis(utf8ToUtf16(text)); }

std::string sjisToUtf8(std::string_view text) { return utf16ToUtf8(sjisToUtf16(text)); }

// Returns how many bytes follow the lead byte in its character. For UTF-8, 0xE3 has three leading
// one bits, which gives 2. Unknown charsets treat every byte as one character.
int leadExtra(unsigned char b, int charset) {
  switch (charset) {
    case kCharsetSjis:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 1 : 0;
    case kCharsetEucJp:
      // Only lead bytes from 0xA1 to 0xF4 and the kana prefix 0x8E count as two-byte leads.
      return (b >= 0xA1 && b <= 0xF4) || b == 0x8E ? 1 : 0;
    case kCharsetUtf8:
      // Leading one bits minus one; a stray continuation byte stands alone.
      return b < 0x80 ? 0 : std::countl_one(b) - 1;
    default:
      return 0;
  }
}

namespace {
// Length of the character starting at i, never running past the end of the text.
size_t characterLength(std::string_view text, size_t i, int charset) {
  const size_t length =
      1 + static_cast<size_t>(leadExtra(static_cast<unsigned char>(text[i]), charset));
  return std::min(length, text.size() - i);
}
}  // namespace

// A character truncated by the end of the text still counts as one.
std::size_t countCharacters(std::string_view text, int charset) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i += characterLength(text, i, charset)) ++count;
  return count;
}

// Matches are tried only where a character starts, so the search text can never match beginning in
// the middle of a multibyte character. An empty search returns the text unchanged.
std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                       int charset) {
  if (search.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i).starts_with(search)) {
      out += replacement;
      i += search.size();
      continue;
    }
    const size_t length = characterLength(text, i, charset);
    out += text.substr(i, length);
    i += length;
  }
  return out;
}

std::string toUpperMultibyte(std::string_view text, int charset) {
  std::string out(text);
  size_t i = 0;
  while (i < out.size()) {
    const size_t length = characterLength(out, i, charset);
    // Only single-byte characters are changed, so trail bytes that fall in the range a–z stay as
    // they are.
    if (length == 1 && out[i] >= 'a' && out[i] <= 'z')
      out[i] = static_cast<char>(out[i] - 'a' + 'A');
    i += length;
  }
  return out;
}

}  // namespace velmora
