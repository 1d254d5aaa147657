/*
 * Runs getaddrinfo on a detached thread that fills a State it shares with the resolver; done reads
 * that State under its mutex.
 */
#include "net/address_resolver.h"

#include <cstring>
#include <mutex>
#include <thread>

#include <netdb.h>

namespace velmora {

struct CAddressResolver::State {
  std::mutex mutex;
  bool done = false;
  int error = 0;
  std::vector<TSocketAddress> addresses;
};

void CAddressResolver::start(const std::string& host, uint16_t port) {
  auto state = std::make_shared<State>();
  state_ = state;
  // The lambda holds its own shared_ptr, so reset or a new start only drops the resolver's
  // reference, and the thread still writes into a live State that nobody reads.
  std::thread([state, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    std::vector<TSocketAddress> addresses;
    for (const addrinfo* entry = list; error == 0 && entry != nullptr; entry = entry->ai_next) {
      if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
      TSocketAddress address;
      address.family = entry->ai_family;
      address.type = entry->ai_socktype;
      address.protocol = entry->ai_protocol;
      std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
      address.length = entry->ai_addrlen;
      addresses.push_back(address);
    }
    if (list != nullptr) freeaddrinfo(list);
    const std::lock_guard<std::mutex> lock(state->mutex);
    // A lookup that succeeds but leaves no usable entry is reported as EAI_NONAME, so error is
    // nonzero whenever addresses is empty.
    state->error = error != 0 ? error : (addresses.empty() ? EAI_NONAME : 0);
    state->addresses = std::move(addresses);
    state->done = true;
  }).detach();
}

bool CAddressResolver::done(std::vector<TSocketAddress>& addresses, int& error) {
  if (!state_) return false;
  const std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->done) return false;
  // Copies the list, so done gives the same answer on every call until reset.
  addresses = state_->addresses;
  error = state_->error;
  return true;
}

}  // namespace velmora
