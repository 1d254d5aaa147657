// The scroll view: every page stacked in one list that scrolls by the backlog's y, with
// text layers only for the pages inside the visible screen.
#include <algorithm>

#include "display/matrix_2d.h"
#include "text/backlog/backlog.h"

namespace velmora {

// true means there is nothing to show. Once both shown indices are -1, the next onUpdate lays the
// list out again.
bool CBackLog::resetView() {
  if (pages_.empty()) return true;
  closeView();
  pageView_.reset();
  scrollMinimum_ = 0.0f;
  CDisplayObject::setY(0.0f);
  return false;
}

void CBackLog::setY(float value) {
  // This test also rejects NaN. When the content fits, the minimum is 0 and y stays where it is.
  if (!(scrollMinimum_ < 0.0f)) return;
  CDisplayObject::setY(std::clamp(value, scrollMinimum_, 0.0f));
}

void CBackLog::releaseScrollPage(int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= pages_.size()) return;
  pages_[static_cast<std::size_t>(index)].layer.reset();
}

void CBackLog::showInScroll(int32_t index) {
  CPage& page = pages_[static_cast<std::size_t>(index)];
  if (!template_) return;
  // If the clone is not a CLinkableTextLayer, the page stays without a layer. clearTextNow drops
  // any text copied from the template.
  page.layer = std::dynamic_pointer_cast<CLinkableTextLayer>(template_->clone(true));
  if (!page.layer) return;
  page.layer->clearTextNow();
  const auto at = static_cast<std::size_t>(index);
  replayPage(pageFonts_[at], pageTags_[at], true, *page.layer);
  page.layer->setY(page.offset);
  page.layer->runTextTweens({}, false);
}

bool CBackLog::inView(int32_t index, float top, float bottom) const {
  const CPage& page = pages_[static_cast<std::size_t>(index)];
  // The test is an inclusive interval overlap. Example: top 0, bottom 99 and offset 120 cover
  // 120..219, which touches a view of 0..150.
  return page.top + page.offset <= bottom && page.bottom + page.offset >= top;
}

void CBackLog::layOutScrollView(float viewportHeight) {
  // Example: marginTop 10, page heights 100 and 50 and marginMiddle 5 give offsets 10 and 115 and
  // y 170. With marginBottom 0 and a 120-high view, the minimum is -50, which shows the newest
  // page at the bottom.
  float y = marginTop;
  for (CPage& page : pages_) {
    page.offset = y;
    y += page.height() + marginMiddle;
  }
  const float content = y + marginBottom;
  const auto newest = static_cast<int32_t>(pages_.size()) - 1;
  firstShown_ = lastShown_ = newest;
  showInScroll(newest);
  // Content that fits the view does not scroll.
  scrollMinimum_ = std::min(0.0f, viewportHeight - content);
  CDisplayObject::setY(scrollMinimum_);
}

void CBackLog::onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) {
  CDisplayObject::onUpdate(world, alpha, flags);
  if (pageView_ || pages_.empty()) return;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  if (viewport_) viewport_(left, top, right, bottom);
  // The viewport in the list's own coordinates.
  CMatrix2D inverse;
  // When invert returns true, this pass shows, releases and updates nothing.
  if (world.invert(inverse)) return;
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  inverse.transform(left, top, x0, y0);
  inverse.transform(right, bottom, x1, y1);
  float viewTop = std::min(y0, y1);
  float viewBottom = std::max(y0, y1);
  if (firstShown_ < 0 && lastShown_ < 0) {
    const float before = y_;
    layOutScrollView(viewBottom - viewTop);
    // The world matrix above still has the old y.
    viewTop -= y_ - before;
    viewBottom -= y_ - before;
  }
  const auto count = static_cast<int32_t>(pages_.size());
  // Pages that scrolled out are released from both ends until the range again starts and ends at
  // pages in view.
  while (firstShown_ >= 0 && firstShown_ <= lastShown_ && !inView(firstShown_, viewTop, viewBottom))
    releaseScrollPage(firstShown_++);
  while (lastShown_ >= firstShown_ && lastShown_ >= 0 && !inView(lastShown_, viewTop, viewBottom))
    releaseScrollPage(lastShown_--);
  // If the range emptied, the first page in view is searched for from the oldest page.
  if (firstShown_ < 0 || lastShown_ < firstShown_) {
    firstShown_ = lastShown_ = -1;
    for (int32_t i = 0; i < count; ++i) {
      if (inView(i, viewTop, viewBottom)) {
        firstShown_ = lastShown_ = i;
        showInScroll(i);
        break;
      }
    }
    if (firstShown_ < 0) return;
  }
  // Offsets rise with the index, so the pages in view form one run, and the range grows outwards
  // from its ends.
  while (firstShown_ > 0 && inView(firstShown_ - 1, viewTop, viewBottom))
    showInScroll(--firstShown_);
  while (lastShown_ + 1 < count && inView(lastShown_ + 1, viewTop, viewBottom))
    showInScroll(++lastShown_);
  // The clones are updated and drawn here by hand, using the backlog's own world matrix.
  for (int32_t i = firstShown_; i <= lastShown_; ++i) {
    const auto& layer = pages_[static_cast<std::size_t>(i)].layer;
    if (layer) layer->update(world, alpha);
  }
}

void CBackLog::onDraw(const CMatrix2D& world, float alpha, uint32_t flags) {
  CDisplayObject::onDraw(world, alpha, flags);
  // In page view, or with no page in view, nothing is drawn beyond the base object.
  if (pageView_ || firstShown_ < 0) return;
  for (int32_t i = firstShown_; i <= lastShown_; ++i) {
    const auto& layer = pages_[static_cast<std::size_t>(i)].layer;
    if (layer) layer->draw(world, alpha);
  }
}

}  // namespace velmora
