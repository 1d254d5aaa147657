// The process-wide platform object and the environment queries every back end shares.

#include "platform/platform.h"

#include <cstdlib>
#include <stdexcept>

namespace velmora::platform {
namespace {

// A function-local static, so the slot exists on first use whatever the order of static
// initialization.
std::unique_ptr<IPlatform>& currentSlot() {
  static std::unique_ptr<IPlatform> slot;
  return slot;
}

}  // namespace

IPlatform& current() {
  auto& slot = currentSlot();
  if (!slot) throw std::logic_error("platform::current() used before setCurrent()");
  return *slot;
}

bool hasCurrent() { return currentSlot() != nullptr; }

// Replacing the platform destroys the previous one, and passing null makes hasCurrent false again.
void setCurrent(std::unique_ptr<IPlatform> platform) { currentSlot() = std::move(platform); }

std::optional<std::string> environment(const char* name) {
  if (name == nullptr) return std::nullopt;
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    auto value = environment(name);
    // A variable that is set but empty counts as no display.
    if (value && !value->empty()) return true;
  }
  return false;
}

}  // namespace velmora::platform
