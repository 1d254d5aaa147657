#pragma once
// IPv6-only networks reach IPv4 servers through NAT64: an IPv4 address a.b.c.d is written
// into the well-known prefix 64:ff9b::/96.

#include <string>

namespace velmora {

// True when this machine has no usable IPv4 address of its own (none, or only a
// link-local 169.254 one). Sends nothing: a datagram socket is only pointed at a
// documentation address to learn which local address would be used.
bool needsNat64();
// The NAT64 form of an IPv4 literal ("64:ff9b::c000:201"); other hosts, and loopback
// addresses, which never leave the machine, come back unchanged.
std::string nat64Host(const std::string& host);

}  // namespace velmora
