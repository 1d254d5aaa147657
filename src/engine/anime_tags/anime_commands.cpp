/*
 * Implements the anime tag's three modes over the layer tree. init replaces the node at id with an
 * object holder wrapping a fresh animation layer. add loads an image, and an optional mask, into a
 * new renderer layer and appends it as a timed frame. end appends a null frame. add and end reach
 * the animation through findAnimationLayer, taking it from the node's back page. animeTag
 * dispatches on mode and records each successful tag in the history; every function returns true
 * on failure, not always with a message.
 */
#include "engine/anime_tags/anime_commands.h"

#include "display/display_renderer.h"
#include "display/layer.h"
#include "display/surface.h"
#include "display/velmora_layer.h"
#include "engine/layer_tags/layer_tag_history.h"
#include "engine/layer_tags/layer_tag_messages.h"
#include "engine/layer_tags/layer_tree_edit.h"
#include "script/script_block.h"

namespace velmora {

namespace {

std::string idOf(const TagParams& params) {
  const std::string* id = findParam(params, "id");
  return id ? *id : std::string();
}

uint32_t timeOf(const TagParams& params) {
  const std::string* time = findParam(params, "time");
  const int32_t t = time ? paramInt(*time) : 0;
  // An absent time or a negative one becomes 0.
  return t < 0 ? 0u : uint32_t(t);
}

}  // namespace

std::shared_ptr<CAnimationLayer> findAnimationLayer(CVelmoraLayer& root, const std::string& id) {
  std::shared_ptr<CVelmoraLayer> node = root.find(id);
  // Only object-holder nodes qualify, and the cast makes a holder of any other object give null
  // too.
  if (!node || node->getKind() != kLayerObjectHolder) return nullptr;
  return std::dynamic_pointer_cast<CAnimationLayer>(node->forkBack());
}

bool animeInit(const TAnimeContext& context, const TagParams& params, std::string& message) {
  // Without a tree or renderer the call fails with message untouched, so nothing gets logged.
  if (!context.root || !context.renderer) return true;
  const std::string id = idOf(params);
  // The old layer at id is removed first, with the history and replay flag passed through.
  deleteLayer(*context.root, id, context.history, context.replaying);
  if (context.debugSkip) {
    // While debug skipping, an empty container takes the slot instead of an animation, and the
    // call still succeeds.
    context.root->setChild(id, CVelmoraLayer::createContainer(context.renderer));
    return false;
  }
  auto animation = std::make_shared<CAnimationLayer>(context.clock);
  animation->reset(nullptr);
  const std::string* loop = findParam(params, "loop");
  // An absent loop parameter passes -1.
  animation->setLoops(loop ? paramInt(*loop) : -1);
  context.root->setChild(id, CVelmoraLayer::createObjectHolder(context.renderer, animation));
  message.clear();
  return false;
}

bool animeAdd(const TAnimeContext& context, const TagParams& params, std::string& message) {
  if (!context.root || !context.renderer) return true;
  std::shared_ptr<CAnimationLayer> animation = findAnimationLayer(*context.root, idOf(params));
  if (!animation) {
    message = kAnimationNotFoundMessage;
    return true;
  }
  const std::string* file = findParam(params, "file");
  std::shared_ptr<ISurface> image = file && context.loadImage ? context.loadImage(*file) : nullptr;
  std::shared_ptr<ISurface> mask;
  if (const std::string* maskFile = findParam(params, "mask")) {
    mask = context.loadImage ? context.loadImage(*maskFile) : nullptr;
    // A mask that fails to load drops the image as well, so the frame fails as not loaded instead
    // of being added unmasked.
    if (!mask) image.reset();
  }
  // No image means no layer is created; a null from createLayer ends in the same not-loaded
  // failure.
  std::shared_ptr<ILayer> frame = image ? context.renderer->createLayer() : nullptr;
  if (!frame) {
    message = kFileNotLoadedMessage;
    return true;
  }
  frame->setSurface(image);
  if (mask) frame->setMask(mask);
  applyDisplayProperties(*frame, params);
  animation->addFrame(timeOf(params), frame);
  animation->addDirtyFlags(kDirtyShape);
  return false;
}

bool animeEnd(const TAnimeContext& context, const TagParams& params, std::string& message) {
  if (!context.root) return true;
  std::shared_ptr<CAnimationLayer> animation = findAnimationLayer(*context.root, idOf(params));
  if (!animation) {
    message = kAnimationNotFoundMessage;
    return true;
  }
  // A null frame at the given time serves as the end marker.
  animation->addFrame(timeOf(params), nullptr);
  return false;
}

bool animeTag(const TAnimeContext& context, const CScriptBlock& tag, std::string& message) {
  const std::string* mode = findParam(tag.params, "mode");
  bool failed = false;
  if (mode && *mode == "init") {
    failed = animeInit(context, tag.params, message);
  } else if (mode && *mode == "add") {
    failed = animeAdd(context, tag.params, message);
  } else if (mode && *mode == "end") {
    failed = animeEnd(context, tag.params, message);
  } else {
    // A missing or unknown mode fails before anything is recorded.
    message = kAnimeModeMessage;
    return true;
  }
  // Only successful tags reach the history, together with the replay flag.
  if (!failed && context.history) context.history->record(tag, context.replaying);
  return failed;
}

}  // namespace velmora
