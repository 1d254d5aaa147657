#pragma once
// Read-only binary file in the host file system; the base of every game-data file.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace velmora {

class CFile {
 public:
  CFile();
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // A new closed file of the same class; with copyState it shares this one's
  // charset, open file and name (the host handle is duplicated, so each closes its own).
  virtual std::shared_ptr<CFile> clone(bool copyState) const;
  virtual int getCharset() const { return charset_; }
  virtual void setCharset(int charset) { charset_ = charset; }
  // Closes anything open first. False on success, true on failure.
  virtual bool open(const std::string& path);
  virtual int32_t read(void* buffer, int32_t length);
  // origin 0 set, 1 current, 2 end; 0 on success, -1 when nothing is open.
  virtual int32_t seek(int32_t offset, int origin);
  virtual int32_t tell();
  virtual int32_t getSize();
  // The length of the open host file, also past what getSize can say (the copy of the
  // file tag needs it for files over 2 GiB); -1 when nothing is open. For an archive
  // entry this is the archive's length, not the entry's.
  int64_t getHostFileSize();
  // -1 when nothing was open.
  virtual int32_t close();
  virtual const std::string& getName() const { return name_; }

 protected:
  // For clone overrides of derived classes: gives `other` this file's charset, name and
  // an own handle on the same host file at the same position.
  void copyStateTo(CFile& other) const;

  int charset_;
  std::FILE* handle_ = nullptr;
  std::string name_;
  std::string hostName_;  // the host path the handle was opened from
};

class CFileFactory {
 public:
  virtual ~CFileFactory() = default;
  virtual std::shared_ptr<CFile> create();
};

}  // namespace velmora
