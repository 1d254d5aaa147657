#pragma once
// Broken-down local time, the one calendar conversion the engine needs from the system.

#include <ctime>

namespace velmora::platform {

// `seconds` as local calendar time in the system's time zone. True on failure (a time
// the system cannot represent), leaving `out` untouched.
bool localTime(std::time_t seconds, std::tm& out);

}  // namespace velmora::platform
