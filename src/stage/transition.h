#pragma once
// Transitions from the fore page to the back page of the layer tree (at once, crossfade,
// rule image) and the screenshots behind save-slot thumbnails. The tag handlers forward
// their parameters here; the frame is drawn through the screen's transition hooks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "display/matrix_2d.h"

namespace velmora {

class CScreen;
class CTweenRegistry;
class ISurface;

enum TransitionState : int32_t { kTransitionNone = 0, kTransitionFade = 1, kTransitionRule = 2 };

// How the script's wait on a running transition may be shortened.
enum class TransitionWait { kInputEnds, kUninterruptible };

// The wait kind for the tag's input parameter (null when absent); skipActive: a skip
// mode or the debug skip is on at the moment of the tag.
TransitionWait transitionWaitFor(const std::string* input, bool skipActive);

// Messages the tag handlers report.
extern const char* const kRuleUnreadableMessage;
extern const char* const kRuleNotGreyMessage;
extern const char* const kBadParameterMessage;
extern const char* const kNoCaptureMessage;

class CTransition final {
 public:
  // Installs itself as the screen's transition hooks; the registry runs its tweens.
  CTransition(CScreen& screen, CTweenRegistry& registry);
  CTransition(const CTransition&) = delete;
  CTransition& operator=(const CTransition&) = delete;
  ~CTransition();

  // Runs after every engine-level flip (the interpreter's bookkeeping).
  void setFlipCallback(std::function<void()> callback) { onFlip_ = std::move(callback); }

  // The engine-level flip: ends a running transition and flips the root layer set.
  void flip();
  // trans type 0.
  void transImmediate() { flip(); }
  // trans type 1: the transition layer's alpha tweens from 0 to 1 over time ms.
  void transCrossfade(int32_t time);
  // trans type 2: the rule file is decoded through the screen's loaders; on failure the
  // message is set, nothing else happens, and the call returns true.
  bool transRule(const std::string& rule, int32_t time, int32_t vague, std::string& message);
  // The same with a rule already decoded (format 0 required).
  bool transRule(const std::shared_ptr<ISurface>& rule, int32_t time, int32_t vague,
                 std::string& message);
  // A click or skip during the wait: the tween jumps to its end, which flips.
  void finish();

  bool isRunning() const { return state_ != kTransitionNone; }
  int32_t getState() const { return state_; }
  int32_t getMaskStep() const { return maskStep_; }
  int32_t getMaskVague() const { return maskVague_; }
  int getTweenId() const { return tweenId_; }
  const std::shared_ptr<ISurface>& getRuleMask() const { return ruleMask_; }
  // Something on the back page changed outside the dirty flags (forces a re-render).
  void setBackDirty() { backDirty_ = true; }
  // Draws the transition frame: old picture, back page when it changed, new picture over.
  void draw(const CMatrix2D& screenMatrix);

  // takess: the back buffer into the capture surface.
  void takeScreenshot();
  const std::shared_ptr<ISurface>& getCapture() const { return capture_; }
  // savess: the game-screen part of the capture scaled to width x height (values < 1 are
  // refused; pass the screen size for absent parameters) and written as PNG to file in
  // the save folder. True on failure with message set (empty for write failures).
  bool saveScreenshot(int32_t width, int32_t height, const std::string& file,
                      const std::string& saveFolder, int charset, std::string& message);
  // The scaled thumbnail alone (tests and callers that keep it in memory).
  bool makeThumbnail(int32_t width, int32_t height, ISurface& out, std::string& message);

 private:
  void startTween(double from, double to, int32_t time, bool asFloat);

  CScreen& screen_;
  CTweenRegistry& registry_;
  int32_t state_ = kTransitionNone;
  std::shared_ptr<ISurface> ruleMask_;
  int32_t maskStep_ = 0;
  int32_t maskVague_ = 0;
  bool backDirty_ = false;
  int tweenId_ = -1;
  std::shared_ptr<ISurface> capture_;
  std::function<void()> onFlip_;
};

}  // namespace velmora
