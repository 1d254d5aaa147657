#pragma once
// Intro and loop body: a file whose name ends in "_a" is followed by the "_b" file of the
// same folder and extension, which a looping sound repeats after the intro.

#include <functional>
#include <memory>
#include <string>

namespace velmora {

class CFile;
class ISound;

// The loop body's path for a file opened as `name`, or empty when it has none.
std::string loopCompanionPath(const std::string& name);

// Opens the loop body of `file` with a new decoder from `make`; null when there is none.
std::shared_ptr<ISound> openLoopCompanion(const CFile& file,
                                          const std::function<std::shared_ptr<ISound>()>& make);

}  // namespace velmora
