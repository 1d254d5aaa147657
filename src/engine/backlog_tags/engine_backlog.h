#pragma once
// The engine's backlog: the pages of the message layers, the settings the backlog tags
// change, and backlog mode's way to open, turn and close the page view.

#include <memory>
#include <string>

#include "engine/wait_tags/backlog_control.h"
#include "script/script_block.h"
#include "text/backlog/backlog.h"

namespace velmora {

class CVelmora;

class CEngineBacklog final : public IBacklogControl {
 public:
  // The settings init restores (the key, layer names and hide layers are the modes').
  struct TSettings {
    bool write = true;
    bool includeFonts = true;
  };

  explicit CEngineBacklog(CVelmora& engine);

  CBackLog& pages() { return *backlog_; }
  const std::shared_ptr<CBackLog>& object() const { return backlog_; }
  TSettings& settings() { return settings_; }
  // Restores the settings at init.
  void reset();

  // The end of a page (rp): with the tag's backlog flag (the write setting when absent)
  // the current message layer's page is kept; the layer's record starts over either way.
  void endPage(const CScriptBlock& rp);

  // backloglayer bind: the scroll view at path, or out of the tree.
  void bind(const std::string& path, bool on);

  // Plays a voice clicked in a backlog page without writing it on the current page.
  void replayVoice(const CScriptBlock& voice);

  bool open(const std::string& layer) override;
  bool navigate(bool newer, bool older) override;
  void close() override;

 private:
  CVelmora& engine_;
  std::shared_ptr<CBackLog> backlog_;
  TSettings settings_;
};

}  // namespace velmora
