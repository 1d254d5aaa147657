#pragma once
// What backlog mode asks of the backlog: open it on its layer, page through it and close
// it. The backlog implements it; without one, backlog mode cannot open.

#include <string>

namespace velmora {

class IBacklogControl {
 public:
  virtual ~IBacklogControl() = default;
  // Opens the backlog on the message layer of that name; true on failure.
  virtual bool open(const std::string& layer) = 0;
  // One update of paging (towards newer pages, towards older ones); true when the
  // backlog asks to close.
  virtual bool navigate(bool newer, bool older) = 0;
  virtual void close() = 0;
};

}  // namespace velmora
