/*
 * Decides whether IPv4 servers must be reached through NAT64, and rewrites IPv4 literals into that
 * prefix using POSIX socket calls.
 */
#include "net/nat64.h"

#include <cstdio>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

bool needsNat64() {
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return true;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(192);
  inet_pton(AF_INET, "192.0.2.1", &target.sin_addr);
  // A socket or connect that fails also leaves the answer true.
  bool needed = true;
  if (::connect(probe, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) {
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
      const uint32_t address = ntohl(local.sin_addr.s_addr);
      needed = address == 0 || (address >> 16) == 0xA9FE;
    }
  }
  ::close(probe);
  return needed;
}

std::string nat64Host(const std::string& host) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return host;
  // s_addr is in network order, so bytes[0] is the first dotted number.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
  if (bytes[0] == 127) return host;
  char text[40];
  std::snprintf(text, sizeof(text), "64:ff9b::%02x%02x:%02x%02x", bytes[0], bytes[1], bytes[2],
                bytes[3]);
  return text;
}

}  // namespace velmora
