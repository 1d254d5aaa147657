#pragma once
// Helpers behind the process services of platform.h, exposed for tests.

#include <string>

namespace velmora::platform {

// File name part of an instance lock: only [A-Za-z0-9._-], with a hash of the original
// name appended so that names differing only in replaced characters stay distinct.
std::string sanitiseLockName(const std::string& name);
// Full path of the lock file for `name`: $XDG_RUNTIME_DIR, else /tmp with the user id.
std::string instanceLockPath(const std::string& name);

}  // namespace velmora::platform
