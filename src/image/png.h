#pragma once
// PNG images through libpng: decoding into surfaces, reading tEXt comments alone, and
// writing surfaces with comments (screenshots, layer export).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "image/image_loader.h"

namespace velmora {

class CPng final : public IImageLoader {
 public:
  using Comments = std::map<std::string, std::string>;

  void getExtensions(std::vector<std::string>& extensions) const override;
  bool load(ISurface& surface, CFile& file) override;
  // Collects every tEXt chunk (a later keyword overwrites an earlier one); true on failure.
  bool readComments(CFile& file, Comments& comments);
  // Writes the surface as an 8-bit PNG to a host path, comments as tEXt chunks in key order.
  bool save(ISurface& surface, const std::string& path, const Comments& comments);
  bool save(ISurface& surface, const std::string& path);
  // The same encoding into memory.
  bool encode(ISurface& surface, std::vector<uint8_t>& out, const Comments& comments);
  // Decodes bytes already in memory.
  bool decode(ISurface& surface, const uint8_t* bytes, size_t length);

  // Read the whole file into memory before decoding instead of reading through the file.
  void setReadWholeFile(bool on) { readWholeFile_ = on; }
  bool getReadWholeFile() const { return readWholeFile_; }

 private:
  bool readWholeFile_ = false;
};

}  // namespace velmora
