#pragma once
// The message layers of a game: named text layers, the current one and the stack of names
// chgmsg pushes, and per name the font stack, the text animations, the click-wait glyph
// settings and what the backlog will record. A layered message layer is a node of the
// layer tree; the others are drawn above the tree in name order.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "script/script_block.h"
#include "text/font_property.h"
#include "text/glyph_info.h"
#include "text/linkable_text_layer.h"
#include "text/text_tween.h"

namespace velmora {

class CVelmoraLayer;
class IDisplayObject;
class IDisplayRenderer;

class CMessageLayers final {
 public:
  using ObjectMap = std::map<std::string, std::shared_ptr<IDisplayObject>>;
  using LayerFactory = std::function<std::shared_ptr<CLinkableTextLayer>()>;
  using FontStack = std::vector<CFontProperty>;

  // Where the layers are shown: the tree's root (layered layers), the map of layers drawn
  // above the tree, and the renderer that makes tree nodes.
  struct TStage {
    std::function<std::shared_ptr<CVelmoraLayer>()> root;
    ObjectMap* drawnAbove = nullptr;
    std::function<std::shared_ptr<IDisplayRenderer>()> renderer;
  };

  struct TEntry {
    std::shared_ptr<CLinkableTextLayer> layer;
    std::shared_ptr<CVelmoraLayer> node;  // the tree node of a layered layer
    bool layered = false;
  };

  // The scetween lists of one layer: revealed text, cleared pages, scein and sceout.
  struct TTweenLists {
    TextTweenList in;
    TextTweenList out;
    TextTweenList show;
    TextTweenList hide;
  };

  // The base text collected between ruby and /ruby.
  struct TRubyState {
    bool open = false;
    std::string base;
    std::string text;
  };

  // What the backlog takes at the end of a page: the tags of the page and the font stack
  // at its start.
  struct TPageRecord {
    std::vector<CScriptBlock> tags;
    FontStack pageStartFonts;
  };

  CMessageLayers();
  CMessageLayers(const CMessageLayers&) = delete;
  CMessageLayers& operator=(const CMessageLayers&) = delete;

  void setStage(TStage stage) { stage_ = std::move(stage); }
  // Makes the text layer of a new message layer (with its own fonts).
  void setLayerFactory(LayerFactory factory) { factory_ = std::move(factory); }
  // Runs a clicked link's action; every layer made afterwards uses it.
  void setLinkAction(CLinkableTextLayer::LinkAction action);

  // Forgets every layer and setting, then makes "backlog" and selects "", both not layered.
  void reset();
  // Makes the layer on first use; mode 1 puts it into the tree, -1 takes it out, 0 leaves
  // a known layer as it is. The layer becomes current.
  CLinkableTextLayer& select(const std::string& name, int mode);
  CLinkableTextLayer& current() { return *current_; }
  const std::string& currentName() const { return currentName_; }
  void setCurrentName(std::string name) { currentName_ = std::move(name); }
  std::shared_ptr<CLinkableTextLayer> find(const std::string& name) const;
  bool isLayered(const std::string& name) const;
  const std::map<std::string, TEntry>& getLayers() const { return layers_; }
  // A name no layer has yet.
  std::string unusedName();

  std::vector<std::string>& nameStack() { return nameStack_; }
  CFontProperty& defaultProperty() { return defaultProperty_; }
  bool hasFontStack(const std::string& name) const { return fontStacks_.count(name) != 0; }
  FontStack& fontStack(const std::string& name) { return fontStacks_[name]; }
  const std::map<std::string, FontStack>& getFontStacks() const { return fontStacks_; }
  TTweenLists& tweenLists(const std::string& name) { return tweenLists_[name]; }
  // The backlog's lists by type ("backlog_down_in", ...).
  TextTweenList& backlogTweens(const std::string& type) { return backlogTweens_[type]; }
  CGlyphInfo& glyphInfo(const std::string& name) { return glyphs_[name]; }
  const std::map<std::string, CGlyphInfo>& getGlyphInfos() const { return glyphs_; }
  TRubyState& ruby() { return ruby_; }
  // The tags recorded on the current page of a layer (for the backlog).
  TPageRecord& pageRecord(const std::string& name) { return records_[name]; }
  const TPageRecord* findPageRecord(const std::string& name) const;

  // Tweens started on a message layer by name; finishTweens ends them at their end values.
  void addTweenId(const std::string& name, int id) { tweenIds_[name].insert(id); }
  void finishTweens(const std::string& name);
  // The layer tree moved the node at `from` to `to`; oldPaths are the moved nodes' former
  // paths. Layered message layers among them keep their settings under the new name.
  void renameLayered(const std::string& from, const std::string& to,
                     const std::vector<std::string>& oldPaths);

  // The click-wait glyph of the current layer: the page glyph at page waits when there is
  // one, otherwise the line glyph. Nothing when a glyph is shown already or the layer
  // named is not in the tree.
  void showClickGlyph(bool pageWait);
  void hideClickGlyph();
  const std::string& getShownGlyph() const { return shownGlyph_; }
  const std::shared_ptr<CVelmoraLayer>& getGlyphHolder() const { return glyphHolder_; }

  // The links' part of a frame on every layer.
  void updateLinks();
  // The pointer's part of a frame for the layers drawn above the tree, in game pixels as
  // the tree's: the topmost (drawn last) first, so that it takes a click before anything
  // under it.
  void updateAboveTree();
  // Clicked link actions no handler has taken yet.
  void recordLinkClick(const CScriptBlock& action) { clickedLinks_.push_back(action); }
  std::vector<CScriptBlock>& clickedLinks() { return clickedLinks_; }

 private:
  std::shared_ptr<CVelmoraLayer> root() const { return stage_.root ? stage_.root() : nullptr; }
  void show(const std::string& name, TEntry& entry, bool layered);
  void hide(const std::string& name, TEntry& entry);

  TStage stage_;
  LayerFactory factory_;
  CLinkableTextLayer::LinkAction linkAction_;
  std::map<std::string, TEntry> layers_;
  std::shared_ptr<CLinkableTextLayer> current_;
  std::string currentName_;
  std::vector<std::string> nameStack_;
  std::map<std::string, FontStack> fontStacks_;
  CFontProperty defaultProperty_;
  std::map<std::string, TTweenLists> tweenLists_;
  std::map<std::string, TextTweenList> backlogTweens_;
  std::map<std::string, CGlyphInfo> glyphs_;
  std::map<std::string, TPageRecord> records_;
  std::map<std::string, std::set<int>> tweenIds_;
  TRubyState ruby_;
  std::vector<CScriptBlock> clickedLinks_;
  std::string shownGlyph_;
  bool shownHoming_ = false;
  std::shared_ptr<CVelmoraLayer> glyphHolder_;
  uint32_t nextName_ = 1;
};

}  // namespace velmora
