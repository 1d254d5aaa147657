/*
 * Keeps the extension list in a function-local static built on first use; registration appends
 * non-null extensions in call order.
 */
#include "stream/serializable.h"

namespace velmora {

std::vector<std::shared_ptr<ISerializerExtension>>& serializerExtensions() {
  static std::vector<std::shared_ptr<ISerializerExtension>> extensions;
  return extensions;
}

void registerSerializerExtension(std::shared_ptr<ISerializerExtension> extension) {
  if (extension) serializerExtensions().push_back(std::move(extension));
}

}  // namespace velmora
