/*
 * Keeps pages of message-layer text as the tags that wrote them, the fonts in force when each page
 * began, and a box sized to the layer's text, in three deques that share one index per page.
 * newPage appends to all three together, and trimToLimit drops the oldest entries while shifting
 * the shown range with them. The page view replays one page at a time into a given layer and turns
 * with tweens taken from the tween source. serialize stores fonts, tags, four tween lists and page
 * boxes under fixed keys, and deserialize cuts the three lists to a common length before taking
 * them.
 */
#include "text/backlog/backlog.h"

#include <algorithm>
#include <any>
#include <utility>

#include "display/hit_polygon.h"
#include "display/matrix_2d.h"
#include "stream/serializer.h"

namespace velmora {

namespace {

// serialize and deserialize assign keys 3 to 6 by position in this array, so reordering it changes
// which saved list loads into which type.
constexpr const char* kTweenTypes[] = {"backlog_down_in", "backlog_down_out", "backlog_up_in",
                                       "backlog_up_out"};

// A page is kept only when at least one of its tags is "print"; newPage returns without recording
// anything otherwise.
bool hasPrint(const CBackLog::TagList& tags) {
  return std::any_of(tags.begin(), tags.end(),
                     [](const CScriptBlock& tag) { return tag.name == "print"; });
}

bool isFontTag(const std::string& name) {
  return name == "fontinit" || name == "font" || name == "/font";
}

// "/font" tags that close a font opened before the page began.
std::size_t closedFromEarlierPages(const CBackLog::TagList& tags) {
  // Example: "/font", "font", "/font", "/font" gives closed 1, then opened 1, then opened 0, then
  // closed 2, so the result is 2.
  std::size_t opened = 0;
  std::size_t closed = 0;
  for (const CScriptBlock& tag : tags) {
    if (tag.name == "font") {
      ++opened;
    } else if (tag.name == "/font") {
      if (opened > 0) {
        --opened;
      } else {
        ++closed;
      }
    }
  }
  return closed;
}

// The box of the layer's text: its hit outlines when it has them, else the text area's
// width by the height written so far. Its top-left corner is (0, 0).
void pageBox(CTextLayer& layer, CBackLog::CPage& page) {
  HitPolygonList polygons;
  layer.collectHitPolygons(polygons, CMatrix2D(), true);
  // The first point seeds all four edges, so outlines with negative coordinates are not clamped to
  // zero.
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  bool any = false;
  for (const HitPolygon& polygon : polygons) {
    for (const HitPoint& point : polygon.outer()) {
      if (!any) {
        left = right = point.x();
        top = bottom = point.y();
        any = true;
      }
      left = std::min(left, point.x());
      right = std::max(right, point.x());
      top = std::min(top, point.y());
      bottom = std::max(bottom, point.y());
    }
  }
  // With no outline points, the box falls back to the wider of the area and text widths by the
  // text height, with left and top at 0.
  if (!any) {
    right = std::max(layer.getProperty().width, layer.getTextWidth());
    bottom = layer.getTextHeight();
  }
  // Only the size survives: points spanning x 10..90 and y 5..45 give right 80 and bottom 40.
  page.left = 0.0f;
  page.top = 0.0f;
  page.right = right - left;
  page.bottom = bottom - top;
}

}  // namespace

// offset and layer are not written because they are scroll-view state rebuilt at layout. On read,
// a missing key leaves that field at its current value.
void CBackLog::CPage::serialize(CSerializer& serializer) const {
  serializer.write(left, 0);
  serializer.write(top, 1);
  serializer.write(right, 2);
  serializer.write(bottom, 3);
  serializer.writeString(annotation, 4);
}

void CBackLog::CPage::deserialize(CSerializer& serializer) {
  serializer.read(left, 0);
  serializer.read(top, 1);
  serializer.read(right, 2);
  serializer.read(bottom, 3);
  serializer.readString(annotation, 4);
}

CBackLog::CBackLog() {
  // By default each type maps to the backlog's own list, which is created empty on first request;
  // setTweenSource replaces this lookup.
  tweens_ = [this](const std::string& type) -> TextTweenList& { return ownTweens_[type]; };
}

void CBackLog::newPage(const std::vector<CFontProperty>& pageStartFonts, const TagList& tags,
                       bool includeFonts, const std::string& annotation, CTextLayer& messageLayer) {
  if (!hasPrint(tags)) return;
  CPage page;
  pageBox(messageLayer, page);
  page.annotation = annotation;
  pages_.push_back(std::move(page));

  FontList fonts;
  TagList kept;
  if (includeFonts) {
    kept = tags;
    if (!pageStartFonts.empty()) {
      // The top font is kept, plus one more below it for each "/font" that closes a font opened on
      // an earlier page, so replay has a font to return to. Example: 3 start fonts and 1 early
      // close keep the last 2.
      const std::size_t wanted = std::min(pageStartFonts.size(), closedFromEarlierPages(tags) + 1);
      fonts.assign(pageStartFonts.end() - static_cast<std::ptrdiff_t>(wanted),
                   pageStartFonts.end());
    }
  } else {
    // Without fonts, every font tag is dropped and the font list stays empty, so the replay uses
    // the layer's current property.
    for (const CScriptBlock& tag : tags) {
      if (!isFontTag(tag.name)) kept.push_back(tag);
    }
  }
  if (!annotation.empty()) {
    for (CScriptBlock& tag : kept) {
      if (tag.name == "print") tag.params["annotation"] = annotation;
    }
  }
  // All three deques grow together here, so index i in each of them refers to the same page.
  pageFonts_.push_back(std::move(fonts));
  pageTags_.push_back(std::move(kept));
  trimToLimit();
}

void CBackLog::trimToLimit() {
  while (pages_.size() > kMaxPages) {
    // A page in view leaves the view with it; the shown range moves with the indices.
    if (firstShown_ == 0) releaseScrollPage(0);
    pages_.pop_front();
    pageFonts_.pop_front();
    pageTags_.pop_front();
    // Example: a shown range of 0..2 becomes 0..1, while 0..0 becomes empty and both ends are set
    // to -1.
    if (lastShown_ >= 0) {
      firstShown_ = std::max(0, firstShown_ - 1);
      --lastShown_;
      if (lastShown_ < firstShown_) firstShown_ = lastShown_ = -1;
    }
  }
}

void CBackLog::clear() {
  // The max(0, ...) covers a first index of -1. With both ends at -1 the loop does not run.
  for (int32_t i = std::max(0, firstShown_); i <= lastShown_; ++i) releaseScrollPage(i);
  if (pageView_) pageView_->clearTextNow();
  pageView_.reset();
  pages_.clear();
  pageFonts_.clear();
  pageTags_.clear();
  firstShown_ = lastShown_ = -1;
  scrollMinimum_ = 0.0f;
}

// clear releases this backlog's views first. Clearing other afterwards resets its view state and
// leaves it with no pages.
void CBackLog::adopt(CBackLog& other) {
  clear();
  pages_ = std::move(other.pages_);
  pageFonts_ = std::move(other.pageFonts_);
  pageTags_ = std::move(other.pageTags_);
  other.clear();
  // Scroll clones taken over from the other backlog are dropped, and they are rebuilt at the next
  // layout.
  for (CPage& page : pages_) page.layer.reset();
}

bool CBackLog::openPageView(std::shared_ptr<CLinkableTextLayer> layer) {
  // true means nothing was opened and pageView_ is left unchanged.
  if (!layer || pages_.empty()) return true;
  pageView_ = std::move(layer);
  showPage(static_cast<int32_t>(pages_.size()) - 1, "backlog_down_in");
  return false;
}

// Only firstShown_ tracks the page-view index. The page is replayed without scroll, so font tops
// are kept, and then the in tweens run.
void CBackLog::showPage(int32_t index, const char* inTweens) {
  firstShown_ = index;
  const auto at = static_cast<std::size_t>(index);
  replayPage(pageFonts_[at], pageTags_[at], false, *pageView_);
  pageView_->runTextTweens(tweens_(inTweens), true);
}

// older wins when both flags are set. At the oldest page an older turn does nothing and keeps the
// view open, while a newer turn at the newest page returns true to close.
bool CBackLog::turnPage(bool older, bool newer) {
  if (!pageView_) return true;
  const auto newest = static_cast<int32_t>(pages_.size()) - 1;
  if (older) {
    if (firstShown_ > 0) {
      pageView_->clearText(tweens_("backlog_down_out"));
      showPage(firstShown_ - 1, "backlog_down_in");
    }
    return false;
  }
  if (newer) {
    if (firstShown_ >= newest) return true;
    pageView_->clearText(tweens_("backlog_up_out"));
    showPage(firstShown_ + 1, "backlog_up_in");
  }
  return false;
}

// The page view fades out and keeps the scroll state. Otherwise the scroll clones are released and
// the range and scroll limit are reset.
void CBackLog::closeView() {
  if (pageView_) {
    pageView_->clearText(tweens_("backlog_up_out"));
    pageView_.reset();
    firstShown_ = -1;
    return;
  }
  for (int32_t i = std::max(0, firstShown_); i <= lastShown_; ++i) releaseScrollPage(i);
  firstShown_ = lastShown_ = -1;
  scrollMinimum_ = 0.0f;
}

void CBackLog::serialize(CSerializer& serializer) const {
  serializer.write(pageFonts_, 1);
  serializer.write(pageTags_, 2);
  int32_t key = 3;
  for (const char* type : kTweenTypes) {
    const TextTweenList& list = tweens_(type);
    // Each tween is wrapped in a std::any so that it is written as an object of its own.
    serializer.write(std::vector<std::any>(list.begin(), list.end()), key++);
  }
  serializer.write(pages_, 7);
}

void CBackLog::deserialize(CSerializer& serializer) {
  std::deque<FontList> fonts;
  std::deque<TagList> tags;
  std::deque<CPage> pages;
  serializer.read(fonts, 1);
  serializer.read(tags, 2);
  int32_t key = 3;
  for (const char* type : kTweenTypes) {
    std::vector<std::any> holders;
    // A missing key returns true and leaves that type's list as it was. Holders that are not
    // CTextTween are skipped.
    if (!serializer.read(holders, key++)) {
      TextTweenList& list = tweens_(type);
      list.clear();
      for (const std::any& holder : holders) {
        if (const auto* tween = std::any_cast<CTextTween>(&holder)) list.push_back(*tween);
      }
    }
  }
  serializer.read(pages, 7);
  // A damaged file may disagree on the page count: only whole pages are kept.
  const std::size_t count = std::min({pages.size(), fonts.size(), tags.size()});
  pages.resize(count);
  fonts.resize(count);
  tags.resize(count);
  // Clearing first releases the current views, and trimToLimit still applies to files holding more
  // than kMaxPages pages.
  clear();
  pages_ = std::move(pages);
  pageFonts_ = std::move(fonts);
  pageTags_ = std::move(tags);
  trimToLimit();
}

}  // namespace velmora
