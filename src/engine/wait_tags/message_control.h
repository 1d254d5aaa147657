#pragma once
// What the waits and the hide and backlog modes ask of the current message layer. The
// message layers implement it; without them nothing is pending and every tween is done.

#include <string>

namespace velmora {

class IMessageControl {
 public:
  virtual ~IMessageControl() = default;
  // Shows the pending text: with its "in" animations, or at once while skipping.
  virtual void revealPendingText(bool animate) = 0;
  virtual bool areTextTweensDone() = 0;
  // Stops the running text animations so that the whole text shows.
  virtual void stopTextTweens() = 0;
  virtual bool areClearTweensDone() = 0;
  virtual void showClickGlyph() = 0;
  virtual void hideClickGlyph() = 0;
  // Entering hide or backlog mode: links off, the text animations restarted with the
  // "hide" list; leaving: links on, restarted with the "show" list.
  virtual void hideText() = 0;
  virtual void showText() = 0;
  // The current message layer's name: auto indicators and backlog layers are kept per name.
  virtual std::string currentName() = 0;
};

}  // namespace velmora
