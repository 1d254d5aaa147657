#pragma once
// Interrupt and termination requests (Ctrl+C, SIGTERM) as a flag the frame loop polls, so
// that a run stopped from outside still ends cleanly and writes what it was asked to.

namespace velmora::platform {

// From now on the first interrupt or termination request sets the flag instead of ending
// the process; a second one ends it at once, as if nothing caught them. A request the
// process was started ignoring stays ignored.
void catchTerminationRequests();
// True once a request arrived after catchTerminationRequests.
bool terminationRequested();

}  // namespace velmora::platform
