/*
 * Opens one FreeType face with a library of its own and tracks the cell size last requested on it.
 * Memory faces keep their file bytes in the object, because FreeType reads from them for the
 * face's whole life.
 */
#include "text/font/free_type_face.h"

#include <utility>

namespace velmora {

std::shared_ptr<CFreeTypeFace> CFreeTypeFace::fromMemory(std::vector<uint8_t> bytes) {
  auto face = std::make_shared<CFreeTypeFace>(Key{});
  face->bytes_ = std::move(bytes);
  FT_Open_Args args{};
  args.flags = FT_OPEN_MEMORY;
  args.memory_base = face->bytes_.data();
  args.memory_size = static_cast<FT_Long>(face->bytes_.size());
  // On failure the object is dropped, and its destructor frees whatever openFace made.
  if (face->openFace(args, 0)) return nullptr;
  return face;
}

std::shared_ptr<CFreeTypeFace> CFreeTypeFace::fromHostFile(const std::string& path, int index) {
  auto face = std::make_shared<CFreeTypeFace>(Key{});
  face->path_ = path;
  FT_Open_Args args{};
  args.flags = FT_OPEN_PATHNAME;
  args.pathname = face->path_.data();
  if (face->openFace(args, index)) return nullptr;
  return face;
}

CFreeTypeFace::~CFreeTypeFace() {
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

bool CFreeTypeFace::openFace(const FT_Open_Args& args, int index) {
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return true;
  }
  if (FT_Open_Face(library_, &args, index, &face_) != 0) {
    face_ = nullptr;
    return true;
  }
  return false;
}

bool CFreeTypeFace::requestCellSize(int size) {
  // size_ starts at -1, so the first request is always sent.
  if (size == size_) return false;
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_CELL;
  request.width = 0;
  // FreeType sizes are 26.6 fixed point: size 16 is 1024.
  request.height = static_cast<FT_Long>(size) * 64;
  if (FT_Request_Size(face_, &request) != 0) return true;
  // size_ changes only on success, so a failed request is sent again next time.
  size_ = size;
  return false;
}

}  // namespace velmora
