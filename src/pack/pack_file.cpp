/*
 * Opens game data either as a loose file or as one entry inside a pack archive, and presents an
 * entry as if it were a whole file. openGameFile tries the loose file, then the root pack, then
 * archives named by prefixes of the path; openEntry opens the archive file that holds the bytes
 * and records the entry's offset and size. read, seek and tell translate between entry-relative
 * positions and positions in that file, descrambling reads from scrambled archives. Loaded
 * archives and failed paths are cached in the shared pack registry.
 */
#include "pack/pack_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "file/encoding.h"
#include "pack/pack_index.h"
#include "pack/pack_registry.h"
#include "stream/serializer.h"

namespace velmora {

namespace {

// Patch suffixes tried run from ".000" to ".999".
constexpr int kPatchCount = 1000;

// Positions of the '\' bytes that separate components; a '\' inside a multibyte
// character of the charset is not one.
std::vector<std::size_t> separatorPositions(const std::string& path, int charset) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < path.size();) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte == '\\') positions.push_back(i);
    // Clamping to 0 makes each step at least one byte, so the loop always advances and skips the
    // trailing bytes of a multibyte character.
    i += 1 + static_cast<std::size_t>(std::max(0, leadExtra(byte, charset)));
  }
  return positions;
}

}  // namespace

// The field order must match deserialize.
void CPackFile::CFileInfo::serialize(CSerializer& serializer) const {
  serializer.writeString(name);
  serializer.write(offset);
  serializer.write(size);
}

void CPackFile::CFileInfo::deserialize(CSerializer& serializer) {
  serializer.readString(name);
  serializer.read(offset);
  serializer.read(size);
}

CPackFile::~CPackFile() = default;

std::shared_ptr<CFile> CPackFile::clone(bool copyState) const {
  auto other = std::make_shared<CPackFile>();
  if (copyState) copyPackStateTo(*other);
  return other;
}

void CPackFile::copyPackStateTo(CPackFile& other) const {
  copyStateTo(other);
  other.raw_ = raw_;
  // When copyStateTo left the copy without an open handle, it keeps an empty entry and no archive.
  if (!other.handle_) return;
  other.entry_ = entry_;
  other.pack_ = pack_;
}

bool CPackFile::open(const std::string& path) { return openGameFile(path); }

bool CPackFile::openGameFile(const std::string& path) {
  close();
  std::string normal = path;
  // Entry names use '\' and match byte for byte, so '/' is normalised first.
  std::replace(normal.begin(), normal.end(), '/', '\\');
  const bool hasSeparator = normal.find('\\') != std::string::npos;

  // Loose files always win over archives.
  if (!CFile::open(normal)) {
    // A loose file gets no archive name, offset 0 and its own size, so the entry-relative read,
    // seek and tell cover the whole file.
    entry_ = CFileInfo({}, 0, CFile::getSize());
    pack_.reset();
    return false;
  }

  CPackRegistry& registry = packRegistry();
  std::lock_guard lock(registry.mutex);
  if (auto root = loadPack(rootPackPath(), false)) {
    if (root->entries.count(normal)) return openInArchive(root, normal, normal);
  }
  // A path without a separator has no prefix that could name an archive, and a path in missing
  // already failed the walk below.
  if (!hasSeparator || registry.missing.count(normal)) return true;

  // For "data\sound\a.wav" the separators sit at 4 and 10, giving prefixes "data", "data\sound"
  // and the whole path, with remainders "sound\a.wav", "a.wav" and "".
  const std::vector<std::size_t> separators = separatorPositions(normal, charset_);
  const std::size_t components = separators.size() + 1;
  auto prefixOf = [&](std::size_t i) {
    return i < separators.size() ? normal.substr(0, separators[i]) : normal;
  };
  auto remainderOf = [&](std::size_t i) {
    return i < separators.size() ? normal.substr(separators[i] + 1) : std::string();
  };
  // First pass: archives already loaded; shorter prefixes first.
  for (std::size_t i = 0; i < components; ++i) {
    const std::string prefix = prefixOf(i);
    auto found = registry.packs.find(prefix);
    // The prefix is also tried with ".pfs" appended, as in "data.pfs".
    if (found == registry.packs.end()) found = registry.packs.find(prefix + ".pfs");
    if (found == registry.packs.end()) continue;
    const std::string rest = remainderOf(i);
    if (found->second->entries.count(rest)) return openInArchive(found->second, rest, normal);
  }
  // Second pass: archives loaded from disk as the walk names them.
  for (std::size_t i = 0; i < components; ++i) {
    const std::string prefix = prefixOf(i);
    auto pack = loadPack(prefix);
    if (!pack) pack = loadPack(prefix + ".pfs");
    if (!pack) continue;
    const std::string rest = remainderOf(i);
    if (pack->entries.count(rest)) return openInArchive(pack, rest, normal);
  }
  // A later lookup of the same path returns failure without loading any archive.
  registry.missing.insert(normal);
  return true;
}

bool CPackFile::openInArchive(const std::shared_ptr<CPackFileInfo>& pack,
                              const std::string& entryPath, const std::string& name) {
  const auto found = pack->entries.find(entryPath);
  if (found == pack->entries.end()) return true;
  return openEntry(found->second, name);
}

bool CPackFile::openEntry(const CFileInfo& entry, const std::string& name) {
  close();
  std::shared_ptr<CPackFileInfo> holder;
  {
    // The descrambling key is that of the archive that physically holds the bytes.
    CPackRegistry& registry = packRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.packs.find(entry.name);
    // An entry merged from a patch names the patch, so its descrambling key comes from there; an
    // archive loaded here is nested and gets no patches.
    holder = found != registry.packs.end() ? found->second : loadPack(entry.name, true);
  }
  if (!holder || CFile::open(entry.name)) return true;
  const int64_t fileSize = CFile::getSize();
  // Summed in 64 bits so that a large offset plus size cannot overflow before the comparison.
  if (entry.offset < 0 || entry.size < 0 ||
      static_cast<int64_t>(entry.offset) + entry.size > fileSize) {
    CFile::close();
    return true;
  }
  entry_ = entry;
  pack_ = std::move(holder);
  name_ = name;
  // Goes through this class's seek, placing the underlying file at the entry's start.
  seek(0, 0);
  return false;
}

int32_t CPackFile::read(void* buffer, int32_t length) {
  if (!handle_ || !buffer || length <= 0) return 0;
  const int32_t position = tell();
  if (position < 0) return 0;
  // Clipped to the bytes left in the entry: with size 100, position 90 and length 50 only 10 are
  // read.
  const int32_t wanted = std::min(length, entry_.size - position);
  if (wanted <= 0) return 0;
  const int32_t got = CFile::read(buffer, wanted);
  if (got > 0 && pack_ && pack_->scrambled && !raw_) {
    // The key is offset by the entry-relative position, so descrambling does not depend on how
    // reads are split.
    xorWithKey(buffer, static_cast<std::size_t>(got), pack_->dataKey, position);
  }
  return got;
}

int32_t CPackFile::seek(int32_t offset, int origin) {
  if (!handle_) return -1;
  const int64_t start = entry_.offset;
  int64_t target = 0;
  switch (origin) {
    case 0:
      target = start + offset;
      break;
    case 1: {
      const int32_t current = CFile::tell();
      if (current < 0) return -1;
      target = static_cast<int64_t>(current) + offset;
      // A relative seek that would leave the entry returns 0 without moving the file.
      if (target < start || target > start + entry_.size) return 0;
      break;
    }
    case 2:
      // With offset 1000 and size 200, seek(-10, 2) targets 1190 in the archive file.
      target = start + entry_.size + offset;
      break;
    default:
      return -1;
  }
  if (target < 0 || target > INT32_MAX) return -1;
  return CFile::seek(static_cast<int32_t>(target), 0);
}

int32_t CPackFile::tell() {
  const int32_t position = CFile::tell();
  if (position < 0) return -1;
  const int64_t relative = static_cast<int64_t>(position) - entry_.offset;
  // Positions outside the entry's bytes report -1.
  if (relative < 0 || relative > entry_.size) return -1;
  return static_cast<int32_t>(relative);
}

int32_t CPackFile::getSize() { return entry_.size; }

int32_t CPackFile::close() {
  entry_ = CFileInfo();
  pack_.reset();
  return CFile::close();
}

bool CPackFile::listEntries(const std::string& archivePath, std::vector<std::string>& list) {
  const auto pack = loadPack(archivePath);
  if (!pack) return true;
  // The caller's list is left unchanged when the archive cannot be loaded; the order is that of
  // the hash table.
  list.clear();
  list.reserve(pack->entries.size());
  for (const auto& [path, entry] : pack->entries) list.push_back(path);
  return false;
}

std::shared_ptr<CPackFile::CPackFileInfo> CPackFile::loadPack(const std::string& path) {
  return loadPack(path, false);
}

std::shared_ptr<CPackFile::CPackFileInfo> CPackFile::loadPack(const std::string& path,
                                                              bool nested) {
  CPackRegistry& registry = packRegistry();
  std::lock_guard lock(registry.mutex);
  if (const auto found = registry.packs.find(path); found != registry.packs.end()) {
    return found->second;
  }
  auto pack = std::make_shared<CPackFileInfo>();
  pack->path = path;
  {
    CFile file;
    file.setCharset(charset_);
    // Nothing is registered on failure, so a later call tries the file again.
    if (file.open(path) || readPackArchive(file, *pack, nullptr)) return nullptr;
  }
  if (!nested) {
    // Patches path.000 ... path.999 overlay the archive in increasing order.
    char suffix[8];
    // Missing numbers are skipped; a later patch overrides earlier ones and the base, so when
    // ".000" and ".002" both hold an entry, ".002" wins.
    for (int i = 0; i < kPatchCount; ++i) {
      std::snprintf(suffix, sizeof(suffix), ".%03d", i);
      const std::string patchPath = path + suffix;
      const auto patch = loadPack(patchPath, true);
      if (!patch) continue;
      for (const auto& [entryPath, entry] : patch->entries) {
        // The merged entry keeps the patch's file name, so its bytes are read from the patch.
        pack->entries.insert_or_assign(entryPath, entry);
      }
      pack->patches.push_back(patchPath);
    }
  }
  // Registered only after the patches are merged, so cached archives already carry them.
  registry.packs.emplace(path, pack);
  return pack;
}

}  // namespace velmora
