#pragma once
// The engine's game-data file: the pack lookup plus magic paths (":name\rest"), whose
// names Lua scripts map to folder prefixes.

#include <memory>
#include <string>

#include "file/file.h"
#include "pack/pack_file.h"

namespace velmora {

class CVelmoraPackFile final : public CPackFile {
 public:
  std::shared_ptr<CFile> clone(bool copyState) const override;
  bool open(const std::string& path) override;
};

// Hands out CVelmoraPackFile objects, so loaders given a factory read through packs.
class CVelmoraPackFileFactory final : public CFileFactory {
 public:
  std::shared_ptr<CFile> create() override;
};

}  // namespace velmora
