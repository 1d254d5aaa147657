#pragma once
// One FreeType face with a library instance of its own, opened from bytes in memory (font
// files from game data) or from a host file (installed fonts), and the pixel size last
// requested on it. Several back ends share one face and re-request their own size.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace velmora {

class CFreeTypeFace final {
 public:
  // Null when FreeType cannot open the face.
  static std::shared_ptr<CFreeTypeFace> fromMemory(std::vector<uint8_t> bytes);
  static std::shared_ptr<CFreeTypeFace> fromHostFile(const std::string& path, int index);

  // Only the factories above make faces.
  class Key {
    friend class CFreeTypeFace;
    Key() = default;
  };
  explicit CFreeTypeFace(Key) {}
  ~CFreeTypeFace();
  CFreeTypeFace(const CFreeTypeFace&) = delete;
  CFreeTypeFace& operator=(const CFreeTypeFace&) = delete;

  FT_Face face() const { return face_; }
  // Sends the cell-size request (height = size x 64) unless the face is at that size
  // already; true on failure.
  bool requestCellSize(int size);
  int currentSize() const { return size_; }

 private:
  bool openFace(const FT_Open_Args& args, int index);

  std::vector<uint8_t> bytes_;  // the whole font file for faces opened from memory
  std::string path_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int size_ = -1;
};

}  // namespace velmora
