#pragma once
// Byte-level text encodings offered to scenarios: URL escapes, Base64, HMAC-SHA1 and
// numeric character references.

#include <string>
#include <string_view>

namespace velmora {

// Every byte outside A-Z a-z 0-9 - . _ ~ becomes "%XX" (upper-case hex).
std::string urlEncode(std::string_view text);
// "+" becomes a space; "%" and the next two characters become the byte they spell in hex
// (the number ends at a non-hex character; no digits give byte 0).
std::string urlDecode(std::string_view text);
// RFC 4648 with "=" padding.
std::string base64Encode(std::string_view bytes);
// The 20-byte HMAC-SHA1 (RFC 2104) of message under key.
std::string hmacSha1(std::string_view message, std::string_view key);
// "&#NNN;" and "&#xHH;" become the UTF-8 form of the low 16 bits of the number.
std::string characterReferencesToUtf8(std::string_view text);

}  // namespace velmora
