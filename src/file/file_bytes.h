#pragma once
// The whole of an open file as bytes.

#include <cstdint>
#include <string>

#include "file/file.h"

namespace velmora {

// From the current position to the end; files of more than 2 GiB are not read.
inline std::string readWholeFile(CFile& file) {
  std::string data;
  const int32_t size = file.getSize();
  if (size > 0) {
    data.resize(static_cast<std::size_t>(size));
    const int32_t got = file.read(data.data(), size);
    data.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  return data;
}

}  // namespace velmora
