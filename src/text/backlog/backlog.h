#pragma once
// The backlog: the last pages of text the message layers showed, kept as the tags that
// wrote them and replayed into a text layer to be read again. Pages are shown one at a
// time in a message layer (the page view, turned by keys) or all stacked in a scrolling
// list that is itself a display object of the layer tree (the scroll view), which keeps
// text layers only for the pages in view.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/display_object.h"
#include "script/script_block.h"
#include "stream/serializable.h"
#include "text/font_property.h"
#include "text/linkable_text_layer.h"
#include "text/text_tween.h"

namespace velmora {

class CBackLog final : public CDisplayObject, public ISerializable {
 public:
  class CPage final : public ISerializable {
   public:
    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

    float height() const { return bottom - top + 1.0f; }

    // The page box: (0, 0) to the size of the message layer's text when it was taken.
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    std::string annotation;
    // Scroll view: where the page sits in the list, and the clone showing it when in view.
    float offset = 0.0f;
    std::shared_ptr<CLinkableTextLayer> layer;
  };

  using FontList = std::list<CFontProperty>;
  using TagList = std::vector<CScriptBlock>;
  // The turning animations by type ("backlog_down_in", ...); scetween fills them.
  using TweenSource = std::function<TextTweenList&(const std::string& type)>;
  // The visible screen area, in the coordinates of the tree's update pass.
  using Viewport = std::function<void(float& left, float& top, float& right, float& bottom)>;

  static constexpr std::size_t kMaxPages = 101;

  CBackLog();
  ~CBackLog() override = default;

  // --- pages ---
  // Keeps the page written with these tags (nothing when no text was printed on it).
  void newPage(const std::vector<CFontProperty>& pageStartFonts, const TagList& tags,
               bool includeFonts, const std::string& annotation, CTextLayer& messageLayer);
  // Writes the page's tags into layer, starting from the fonts (the top last).
  void replayPage(const FontList& fonts, const TagList& tags, bool scroll,
                  CLinkableTextLayer& layer) const;
  // Removes every page with its fonts and tags.
  void clear();
  // Takes the pages of another backlog (a loaded one) in place of these.
  void adopt(CBackLog& other);
  std::size_t pageCount() const { return pages_.size(); }
  const std::deque<CPage>& getPages() const { return pages_; }
  const std::deque<FontList>& getPageFonts() const { return pageFonts_; }
  const std::deque<TagList>& getPageTags() const { return pageTags_; }

  // --- page view ---
  // Shows the newest page in layer; true (not opened) without a layer or a page.
  bool openPageView(std::shared_ptr<CLinkableTextLayer> layer);
  // One turn towards older or newer pages; true when the backlog is to close.
  bool turnPage(bool older, bool newer);
  void closeView();

  // --- scroll view ---
  // Starts the list afresh (laid out at the next update); true when there are no pages.
  bool resetView();
  // Scroll-view pages are clones of this layer.
  void setTemplate(std::shared_ptr<CLinkableTextLayer> layer) { template_ = std::move(layer); }
  void setViewport(Viewport viewport) { viewport_ = std::move(viewport); }
  float marginTop = 0.0f;
  float marginMiddle = 0.0f;
  float marginBottom = 0.0f;
  int32_t getFirstShown() const { return firstShown_; }
  int32_t getLastShown() const { return lastShown_; }
  float getScrollMinimum() const { return scrollMinimum_; }
  const std::shared_ptr<CLinkableTextLayer>& getPageViewLayer() const { return pageView_; }

  // Where the turning animations come from (the backlog's own lists by default).
  void setTweenSource(TweenSource source) { tweens_ = std::move(source); }
  // Replayed layers run their links (and the voices' replay links) through this action.
  void setLinkAction(CLinkableTextLayer::LinkAction action) { linkAction_ = std::move(action); }

  // Scrolling: only when the content is taller than the view, within [scroll minimum, 0].
  void setY(float value) override;
  void onUpdate(const CMatrix2D& world, float alpha, uint32_t flags) override;
  void onDraw(const CMatrix2D& world, float alpha, uint32_t flags) override;

  void serialize(CSerializer& serializer) const override;
  void deserialize(CSerializer& serializer) override;

 private:
  void showPage(int32_t index, const char* inTweens);
  void layOutScrollView(float viewportHeight);
  void showInScroll(int32_t index);
  void releaseScrollPage(int32_t index);
  bool inView(int32_t index, float top, float bottom) const;
  // Keeps the oldest pages out until at most kMaxPages are left.
  void trimToLimit();

  std::deque<CPage> pages_;
  std::deque<FontList> pageFonts_;
  std::deque<TagList> pageTags_;
  std::shared_ptr<CLinkableTextLayer> template_;
  std::shared_ptr<CLinkableTextLayer> pageView_;
  int32_t firstShown_ = -1;
  int32_t lastShown_ = -1;
  float scrollMinimum_ = 0.0f;
  Viewport viewport_;
  TweenSource tweens_;
  std::map<std::string, TextTweenList> ownTweens_;
  CLinkableTextLayer::LinkAction linkAction_;
};

}  // namespace velmora
