/*
 * Builds the layer for a video tag with an id: finds the file by name or suffix, decodes it as MJA
 * or else Theora into a new surface, wraps that in a layer anchored at its centre, and puts it at
 * the id, replacing the old layer.
 */
#include "engine/video_tags/video_layer_tag.h"

#include "display/display_renderer.h"
#include "display/layer.h"
#include "display/surface.h"
#include "display/velmora_layer.h"
#include "engine/layer_tags/layer_tag_history.h"
#include "engine/layer_tags/layer_tag_params.h"
#include "engine/layer_tags/layer_tree_edit.h"
#include "file/file.h"
#include "script/script_block.h"
#include "video/mja.h"
#include "video/theora.h"
#include "video/video_attachment.h"

namespace velmora {

std::shared_ptr<CFile> findVideoFile(CFileFactory& files, const std::string& name) {
  if (name.empty()) return nullptr;
  // The name is tried as given first; open returning false means it opened, and each try takes a
  // new file from the factory.
  for (const char* suffix : {"", ".mja", ".ogv"}) {
    std::shared_ptr<CFile> file = files.create();
    if (file && !file->open(name + suffix)) return file;
  }
  return nullptr;
}

std::unique_ptr<IVideoLayer> openVideoLayer(std::shared_ptr<CFile> file,
                                            std::shared_ptr<ISurface> surface, bool loop,
                                            const VideoClock& clock) {
  auto mja = std::make_unique<CMja>(clock);
  // MJA gets copies of the file and surface, so Theora can still receive them when MJA rejects the
  // content.
  if (!mja->open(file, surface, loop)) return mja;
  auto theora = std::make_unique<CTheora>(clock);
  if (!theora->open(std::move(file), std::move(surface), loop)) return theora;
  return nullptr;
}

bool videoLayerTag(const TVideoLayerContext& context, const CScriptBlock& tag,
                   std::string& message) {
  // These failures leave the message untouched, unlike the not-found and unsupported cases.
  if (!context.root || !context.renderer || !context.files) return true;
  const std::string* idParam = findParam(tag.params, "id");
  const std::string id = idParam ? *idParam : std::string();
  if (context.debugSkip) {
    // Nothing is shown during a debug skip; the history rebuilds the layer at its end.
    deleteLayer(*context.root, id, context.history, context.replaying);
    // An empty container keeps a node at the id for the length of the skip.
    context.root->setChild(id, CVelmoraLayer::createContainer(context.renderer));
    if (context.history && !context.replaying) context.history->restart(id, tag);
    return false;
  }
  const std::string* name = findParam(tag.params, "file");
  std::shared_ptr<CFile> file = findVideoFile(*context.files, name ? *name : std::string());
  if (!file) {
    message = kVideoNotFoundMessage;
    return true;
  }
  std::shared_ptr<ISurface> surface = context.renderer->createSurface();
  const std::string* loop = findParam(tag.params, "loop");
  // Loop is on only when the parameter is present and nonzero; a surface that cannot be made ends
  // in the same unsupported message as an unreadable format.
  std::unique_ptr<IVideoLayer> video =
      surface ? openVideoLayer(file, surface, loop && paramInt(*loop) != 0, context.clock)
              : nullptr;
  std::shared_ptr<ILayer> layer = video ? context.renderer->createLayer() : nullptr;
  if (!layer) {
    message = kVideoUnsupportedMessage;
    return true;
  }
  if (const std::string* margin = findParam(tag.params, "delaymargin")) {
    video->setDelayMargin(paramInt(*margin));
  }
  layer->setSurface(surface);
  // Read after the decoder opened, so a 1280×720 video anchors at 640, 360.
  layer->setAnchorX(static_cast<float>(surface->getWidth()) * 0.5f);
  layer->setAnchorY(static_cast<float>(surface->getHeight()) * 0.5f);
  // The old layer goes only once the new one is ready, so a failed tag leaves the previous layer
  // at the id.
  deleteLayer(*context.root, id, context.history, context.replaying);
  std::shared_ptr<CVelmoraLayer> node = CVelmoraLayer::createLayerHolder(context.renderer, layer);
  node->setAttachment(std::make_shared<CVideoAttachment>(std::move(video), layer, context.clock));
  context.root->setChild(id, node);
  // While replaying, the history is left as it is.
  if (context.history && !context.replaying) context.history->restart(id, tag);
  return false;
}

}  // namespace velmora
