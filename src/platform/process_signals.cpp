// Interrupt and termination requests through POSIX signals.

#include "platform/process_signals.h"

#include <atomic>
#include <initializer_list>

#include <signal.h>

namespace velmora::platform {
namespace {

// Lock-free, so setting it is safe inside a signal handler.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onRequest(int) { requested.store(true); }

}  // namespace

void catchTerminationRequests() {
  struct sigaction action = {};
  action.sa_handler = onRequest;
  sigemptyset(&action.sa_mask);
  // The handler is used once: a second request finds the default action again.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (const int number : {SIGINT, SIGTERM}) {
    struct sigaction inherited = {};
    // A signal the parent ignores stays ignored (a shell's background job and Ctrl+C).
    if (sigaction(number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

bool terminationRequested() { return requested.load(); }

}  // namespace velmora::platform
