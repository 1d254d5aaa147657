#pragma once
// Reading a save record's optional fields.

#include <cstdint>
#include <optional>
#include <utility>

#include "stream/serializer.h"

namespace velmora {

// Reads key into out only when the file has it.
template <typename T>
void readPresent(CSerializer& serializer, std::optional<T>& out, int32_t key) {
  T value{};
  if (!serializer.read(value, key)) out = std::move(value);
}

}  // namespace velmora
