#pragma once
// The input questions the waits, modes and key handlers ask in one update. The engine
// answers them from its key configuration and input; tests and benchmarks script them.

namespace velmora {

class IReaderInput {
 public:
  virtual ~IReaderInput() = default;
  // The role's keys decided this update (a wheel notch is taken by the first role that
  // sees it; Alt+Enter never counts).
  virtual bool roleTriggered(int role) = 0;
  // One of the role's keys is down.
  virtual bool roleHeld(int role) = 0;
  // The key decided this update (pressed, or released for keys driven by touch).
  virtual bool isDecide(int key) = 0;
  // The key went down this update, or repeats while held.
  virtual bool isPush(int key) = 0;
  // The key went down this update.
  virtual bool isDownEdge(int key) = 0;
};

}  // namespace velmora
