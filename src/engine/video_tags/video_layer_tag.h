#pragma once
// The video tag with an id: a video layer, a bitmap layer whose surface a decoder refreshes
// every frame, chosen by the file's content (MJA first, then Ogg Theora).

#include <cstdint>
#include <memory>
#include <string>

#include "video/video_layer.h"

namespace velmora {

class CFile;
class CFileFactory;
class CLayerTagHistory;
class CScriptBlock;
class CVelmoraLayer;
class IDisplayRenderer;
class IVideoLayer;
class ISurface;

inline constexpr const char* kVideoNotFoundMessage = "指定されたファイルは見つかりません。";
inline constexpr const char* kVideoUnsupportedMessage = "指定されたファイルは非対応形式です。";

// The file as named, else with ".mja", else with ".ogv" appended; null when none opens.
std::shared_ptr<CFile> findVideoFile(CFileFactory& files, const std::string& name);

// A decoder for the file by content, its first frame in surface; null when neither format
// reads it.
std::unique_ptr<IVideoLayer> openVideoLayer(std::shared_ptr<CFile> file,
                                            std::shared_ptr<ISurface> surface, bool loop,
                                            const VideoClock& clock);

struct TVideoLayerContext {
  std::shared_ptr<CVelmoraLayer> root;
  std::shared_ptr<IDisplayRenderer> renderer;
  CFileFactory* files = nullptr;
  CLayerTagHistory* history = nullptr;
  VideoClock clock;
  bool replaying = false;
  bool debugSkip = false;
};

// Builds the layer at the tag's id (the old layer and its history removed). True with
// the message set on failure.
bool videoLayerTag(const TVideoLayerContext& context, const CScriptBlock& tag,
                   std::string& message);

}  // namespace velmora
