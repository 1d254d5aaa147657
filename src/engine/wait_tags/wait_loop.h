#pragma once
// The waiting states and the reader's modes of one engine: the mode keys at the start of
// every update, the loop turn of click waits, stops and condition waits (with key
// handlers, the screen direction, the right-click routine, hide and backlog entry, the
// auto and skip keys, the click and the wait conditions), and hide and backlog modes.

#include <string>

namespace velmora {

class CVelmora;
class IBacklogControl;

class CWaitLoop final {
 public:
  explicit CWaitLoop(CVelmora& engine) : engine_(engine) {}

  // The auto and skip keys; true when the update ends here.
  bool modeKeys();
  // One loop turn in state 1, 3 or 4. Sets frameDone when the frame has nothing more to
  // do; false when the update ends at once.
  bool waitTurn(bool& frameDone);
  // One update in hide mode (5) or backlog mode (6).
  void hiddenTurn();
  void backlogTurn();

  // Enter and leave the modes as their keys do.
  void enterHideMode();
  void leaveHideMode();
  void enterBacklogMode();
  void leaveBacklogMode();

  // Fades a layer in from alpha 0 to its layer alpha, or out to 0, over one second.
  void showLayerFaded(const std::string& path);
  void hideLayerFaded(const std::string& path);

  // The backlog as its subsystem connects it (not owned).
  void setBacklog(IBacklogControl* backlog) { backlog_ = backlog; }

 private:
  bool role(int role);
  // Key handlers, in ascending key order; true when one ran (the update ends).
  bool runKeyHandlers();
  // True when the direction-change handler ran.
  bool directionChanged();
  // True when the routine was opened or left.
  bool rightClickRoutine();
  void reloadScenarios();
  bool textTweensDone();
  bool syncChannelPlaying();
  bool waitConditionMet();
  void suspendDragging(bool suspend);

  CVelmora& engine_;
  IBacklogControl* backlog_ = nullptr;
};

}  // namespace velmora
