#pragma once
// Game-data file that is either a loose file or an entry of a pack archive (".pfs").
//
// The lookup tries the path as a loose file first, then the root pack, then archives
// named by a prefix of the path (loaded ones first, then from disk). Entry names match
// byte for byte; reads are entry-relative, never cross the entry's end and are
// descrambled for archives whose data is scrambled.

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <vector>

#include "file/file.h"
#include "pack/pack_keys.h"
#include "stream/serializable.h"

namespace velmora {

class CPackFile : public CFile {
 public:
  // Where one entry's bytes are: archive file, offset in it, length.
  class CFileInfo final : public ISerializable {
   public:
    CFileInfo() = default;
    CFileInfo(std::string name, int32_t offset, int32_t size)
        : name(std::move(name)), offset(offset), size(size) {}
    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

    std::string name;  // archive file holding the bytes; empty for a loose file
    int32_t offset = 0;
    int32_t size = 0;
  };

  // One loaded archive, shared by the pack registry and every entry open in it.
  class CPackFileInfo final {
   private:
    // The entry table's nodes come from one arena released with the archive: an index of
    // 100,000 entries would otherwise cost as many allocations to load and frees to drop.
    // Declared first so that it outlives the table.
    std::pmr::monotonic_buffer_resource arena_;

   public:
    std::string path;  // as loaded; the registry key
    std::pmr::unordered_map<std::string, CFileInfo> entries{&arena_};
    bool scrambled = false;
    CPackKey dataKey{};
    std::vector<std::string> patches;  // patch archives merged in, in order
  };

  CPackFile() = default;
  ~CPackFile() override;

  std::shared_ptr<CFile> clone(bool copyState) const override;
  // The pack lookup. False on success, true on failure.
  bool open(const std::string& path) override;
  int32_t read(void* buffer, int32_t length) override;
  int32_t seek(int32_t offset, int origin) override;
  int32_t tell() override;
  int32_t getSize() override;
  int32_t close() override;

  // Archive holding the open entry; empty for a loose file or when nothing is open.
  virtual std::string getPackName() const { return entry_.name; }
  // Every entry path of the archive (patches merged). True on failure.
  virtual bool listEntries(const std::string& archivePath, std::vector<std::string>& list);
  // With raw set, reads return the stored bytes without descrambling.
  virtual void setRaw(bool raw) { raw_ = raw; }
  // The archive (loaded and registered on first use; patches overlaid unless nested),
  // or empty when it cannot be read.
  virtual std::shared_ptr<CPackFileInfo> loadPack(const std::string& path, bool nested);
  virtual std::shared_ptr<CPackFileInfo> loadPack(const std::string& path);

  // Opens the entry an archive describes and presents it under name. False on success;
  // an entry reaching outside its archive file fails.
  bool openEntry(const CFileInfo& entry, const std::string& name);
  const CFileInfo& entry() const { return entry_; }

 protected:
  // For clone: the copy gets its own handle plus this entry, archive and raw flag.
  void copyPackStateTo(CPackFile& other) const;
  // The lookup on a path already checked for magic names.
  bool openGameFile(const std::string& path);

 private:
  bool openInArchive(const std::shared_ptr<CPackFileInfo>& pack, const std::string& entryPath,
                     const std::string& name);

  CFileInfo entry_;
  std::shared_ptr<CPackFileInfo> pack_;
  bool raw_ = false;
};

}  // namespace velmora
