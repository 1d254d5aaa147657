/*
 * The base connection actor echoes each received chunk back into its send queue and never asks to
 * close.
 */
#include "net/actor.h"

namespace velmora {

bool CActor::onReceive(const char* bytes, std::size_t length) {
  queue(std::string(bytes, length));
  return false;
}

void CActor::queue(std::string bytes) {
  if (!bytes.empty()) outgoing_.push_back(std::move(bytes));
}

std::unique_ptr<CActor> CActorFactory::create() { return std::make_unique<CActor>(); }

}  // namespace velmora
