#pragma once
// The keys of pack archives: the build's index key, the SHA-1 data key and the XOR that
// both use.

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora {

using CPackKey = std::array<uint8_t, 20>;

// The index key of versions 3, 5, 7 and 9, fixed when the program is built.
const CPackKey& packIndexKey();
// SHA-1 digest, bytes in their standard order; uses the CPU's SHA instructions when present.
CPackKey sha1Digest(const void* data, std::size_t size);
// The same digest computed without them (what CPUs lacking SHA instructions run).
CPackKey sha1DigestPortable(const void* data, std::size_t size);
// XORs bytes with key[(position + k) mod 20]; position is where data[0] sits in the
// scrambled run. Applying it twice gives the bytes back.
void xorWithKey(void* data, std::size_t size, const CPackKey& key, int64_t position);

}  // namespace velmora
