/*
 * Implements the archive commands. pack walks a folder into CPackWriter, while ls, cat and unpack
 * read an archive through loadArchive. Extraction is guarded in layers: entryCharset chooses one
 * name encoding for the whole archive, and safeEntryComponents splits each name and rejects any
 * that would leave the destination. createBelow then makes each folder and the file relative to an
 * open descriptor with O_NOFOLLOW. shownEntryName makes names printable for messages, ls and
 * unpack walk entries in sorted order, and copyEntry streams an already opened entry in fixed
 * blocks.
 */
#include "pack_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file/encoding.h"
#include "file/file.h"
#include "file/process_state.h"
#include "file/utf8_decode.h"
#include "pack/pack_file.h"
#include "pack/pack_index.h"
#include "pack/pack_writer.h"

namespace velmora::tool {

namespace fs = std::filesystem;

namespace {

// 4 << 20 is 4,194,304 bytes per read.
constexpr int32_t kCopyBlock = 4 << 20;

int usageError(const char* usage) {
  std::fprintf(stderr, "usage: velmora-tool %s\n", usage);
  return 1;
}

int archiveError(const std::string& archive, const std::string& reason) {
  std::fprintf(stderr, "velmora-tool: %s: %s\n", archive.c_str(), reason.c_str());
  return 1;
}

// Loads an archive with its patches; on failure says why.
std::shared_ptr<CPackFile::CPackFileInfo> loadArchive(CPackFile& files, const std::string& path,
                                                      std::string& reason) {
  // When loadPack returns nothing, the file is opened and read again only to learn a reason; the
  // scratch result is discarded and this path always returns null.
  auto pack = files.loadPack(path);
  if (pack) return pack;
  CFile file;
  if (file.open(path)) {
    reason = "cannot open the file";
    return nullptr;
  }
  CPackFile::CPackFileInfo scratch;
  scratch.path = path;
  // A false result replaces the reason with a generic one; otherwise the reason readPackArchive
  // filled in is kept.
  if (!readPackArchive(file, scratch, &reason)) reason = "cannot read the archive";
  return nullptr;
}

std::vector<std::pair<std::string, CPackFile::CFileInfo>> sortedEntries(
    const CPackFile::CPackFileInfo& pack) {
  // Copied into a vector and sorted by byte comparison of paths, so listing and extraction order
  // depend only on the names.
  std::vector<std::pair<std::string, CPackFile::CFileInfo>> entries(pack.entries.begin(),
                                                                    pack.entries.end());
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

// Copies the open entry to out in large blocks. True on failure.
bool copyEntry(CPackFile& file, std::FILE* out) {
  std::vector<char> block(static_cast<std::size_t>(kCopyBlock));
  // A zero-size entry writes nothing and succeeds.
  int32_t left = file.getSize();
  while (left > 0) {
    const int32_t got = file.read(block.data(), std::min(left, kCopyBlock));
    // A read returning zero or less before the size is reached counts as failure, so a short entry
    // is not reported as copied.
    if (got <= 0) return true;
    if (std::fwrite(block.data(), 1, static_cast<std::size_t>(got), out) !=
        static_cast<std::size_t>(got)) {
      return true;
    }
    left -= got;
  }
  return false;
}

// An open descriptor that closes itself.
class CDescriptor final {
 public:
  // Owns fd; a negative value means nothing to close.
  explicit CDescriptor(int fd) : fd_(fd) {}
  ~CDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  CDescriptor(const CDescriptor&) = delete;
  CDescriptor& operator=(const CDescriptor&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor over and leaves -1, so the destructor closes nothing.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Why an entry of `folder` could not be opened: links are named as such.
std::string openFailure(int folder, const std::string& name) {
  // errno is saved first because fstatat may overwrite it.
  const int error = errno;
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW inspects the link itself, turning the O_NOFOLLOW open failure into a
  // message naming the link.
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    return name + " is a symbolic link";
  }
  return name + ": " + std::strerror(error);
}

// Creates (or truncates) root/parts... for writing. Each folder is made and opened
// relative to the one before with O_NOFOLLOW, and so is the file, so a link already
// below the destination (to a folder or a file outside it) is refused, never written
// through. Null with the reason on failure.
std::FILE* createBelow(int root, const std::vector<std::string>& parts, std::string& reason) {
  // A duplicate is used, so closing folder never closes the caller's root descriptor.
  CDescriptor folder(::dup(root));
  // Every part but the last is a folder; parts must not be empty, and unpack only passes parts
  // that safeEntryComponents accepted.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const char* name = parts[i].c_str();
    // EEXIST is tolerated; whatever already has that name is then checked by the openat below.
    if (::mkdirat(folder.get(), name, 0777) != 0 && errno != EEXIST) {
      reason = parts[i] + ": " + std::strerror(errno);
      return nullptr;
    }
    // O_DIRECTORY with O_NOFOLLOW fails when the name is a link or not a folder.
    CDescriptor next(::openat(folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      reason = openFailure(folder.get(), parts[i]);
      return nullptr;
    }
    // The next level's descriptor moves into folder, which closes the previous level.
    folder.reset(next.release());
  }
  CDescriptor out(::openat(folder.get(), parts.back().c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.get() < 0) {
    reason = openFailure(folder.get(), parts.back());
    return nullptr;
  }
  std::FILE* stream = ::fdopen(out.get(), "wb");
  // After fdopen succeeds the stream owns the descriptor; otherwise CDescriptor closes it.
  if (stream) out.release();
  return stream;
}

}  // namespace

// One name with a non-ASCII sequence that is not valid UTF-8 makes the whole archive Shift_JIS; an
// all-ASCII archive counts as UTF-8.
int entryCharset(const CPackFile::CPackFileInfo& pack) {
  for (const auto& [path, entry] : pack.entries) {
    for (std::size_t i = 0; i < path.size();) {
      if (static_cast<unsigned char>(path[i]) < 0x80) {
        ++i;
        continue;
      }
      const Utf8Sequence sequence = decodeUtf8At(path, i);
      if (sequence.status != Utf8Sequence::kValid) return kCharsetSjis;
      i += sequence.length;
    }
  }
  return kCharsetUtf8;
}

std::vector<std::string> safeEntryComponents(const std::string& entryPath, int charset) {
  std::vector<std::string> parts;
  // An empty result means refused, so callers need no separate error flag.
  if (entryPath.empty() || entryPath.find('\0') != std::string::npos) return {};
  // Separators are found as the engine finds them: a 0x5C trail byte of a multibyte
  // character belongs to its character.
  std::size_t start = 0;
  // The loop runs to i == size so the last part is handled at the end.
  for (std::size_t i = 0; i <= entryPath.size();) {
    const bool end = i == entryPath.size();
    if (!end && entryPath[i] != '\\' && entryPath[i] != '/') {
      // Skipping a lead byte's trail bytes keeps a 0x5C trail byte from being taken as a
      // backslash; the min clamps a sequence cut off at the end.
      const auto extra = leadExtra(static_cast<unsigned char>(entryPath[i]), charset);
      i = std::min(i + 1 + static_cast<std::size_t>(extra), entryPath.size());
      continue;
    }
    const std::string raw = entryPath.substr(start, i - start);
    // Each part is converted after splitting, so separators are found in the archive's own bytes.
    std::string part = charset == kCharsetUtf8 ? raw : sjisToUtf8(raw);
    // A leading, trailing or doubled separator produces an empty part, so "\\x", "a\\" and
    // "a\\\\b" are refused, as is "..\\x". The '/' test applies to the converted text.
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) {
      return {};
    }
    parts.push_back(std::move(part));
    if (end) break;
    start = ++i;
  }
  // "C:\x" names a drive on the system the archive was made for.
  if (parts.front().find(':') != std::string::npos) return {};
  return parts;
}

std::string shownEntryName(const std::string& entryPath, int charset) {
  // Converted first so escaping works on UTF-8 bytes; bytes from 0x80 up pass through unchanged.
  const std::string text = charset == kCharsetUtf8 ? entryPath : sjisToUtf8(entryPath);
  std::string shown;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      char escaped[5];
      // A newline byte becomes the four characters "\x0A"; five bytes hold those four plus the
      // terminator.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

int packCommand(const std::vector<std::string>& args) {
  constexpr const char* kUsage = "pack [-v VERSION] OUT.pfs DIR";
  // -v takes exactly one digit, so "10" is a usage error; it may appear anywhere, and the last one
  // wins.
  int version = 8;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-v") {
      if (i + 1 >= args.size()) return usageError(kUsage);
      const std::string& text = args[++i];
      if (text.size() != 1 || text[0] < '0' || text[0] > '9') return usageError(kUsage);
      version = text[0] - '0';
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.size() != 2) return usageError(kUsage);
  const std::string& out = words[0];
  const fs::path dir = words[1];
  std::error_code code;
  if (!fs::is_directory(dir, code)) return archiveError(out, words[1] + " is not a folder");
  // Resolved once, so the archive being written inside DIR can be recognised and skipped during
  // the walk.
  const fs::path outAbsolute = fs::weakly_canonical(out, code);
  CPackWriter writer;
  fs::recursive_directory_iterator it(dir, code), end;
  if (code) return archiveError(out, words[1] + ": " + code.message());
  // increment with an error_code reports iteration errors instead of throwing.
  for (; it != end; it.increment(code)) {
    if (code) return archiveError(out, words[1] + ": " + code.message());
    // is_regular_file follows symlinks, so a link to a file is archived with the target's
    // contents; folders and other kinds are skipped.
    if (!it->is_regular_file(code)) continue;
    if (fs::weakly_canonical(it->path(), code) == outAbsolute) continue;  // packing into DIR
    std::string entry = it->path().lexically_relative(dir).generic_string();
    // DIR/img/a.png becomes the entry "img\\a.png".
    std::replace(entry.begin(), entry.end(), '/', '\\');
    writer.addFile(std::move(entry), it->path().string());
  }
  std::string error;
  if (writer.write(out, version, &error)) return archiveError(out, error);
  return 0;
}

int lsCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) return usageError("ls ARCHIVE");
  CPackFile files;
  std::string reason;
  const auto pack = loadArchive(files, args[0], reason);
  if (!pack) return archiveError(args[0], reason);
  // The patch-source column is printed only when the archive has patches.
  const bool patched = !pack->patches.empty();
  for (const auto& [path, entry] : sortedEntries(*pack)) {
    // Names are written as raw bytes, without charset conversion.
    std::fwrite(path.data(), 1, path.size(), stdout);
    std::printf("\t%d\t%d", entry.offset, entry.size);
    if (patched) std::printf("\t%s", entry.name.c_str());
    std::fputc('\n', stdout);
  }
  // The flush surfaces write errors on standard output, such as a closed pipe.
  return std::fflush(stdout) == 0 ? 0 : archiveError(args[0], "cannot write the listing");
}

int catCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("cat ARCHIVE ENTRY");
  CPackFile file;
  std::string reason;
  const auto pack = loadArchive(file, args[0], reason);
  if (!pack) return archiveError(args[0], reason);
  std::string entryPath = args[1];
  // A '/' on the command line maps to the stored backslash; the lookup is otherwise exact, with no
  // charset conversion.
  std::replace(entryPath.begin(), entryPath.end(), '/', '\\');
  const auto found = pack->entries.find(entryPath);
  if (found == pack->entries.end()) return archiveError(args[0], "no entry " + entryPath);
  if (file.openEntry(found->second, entryPath)) {
    return archiveError(args[0], "cannot read entry " + entryPath);
  }
  if (copyEntry(file, stdout) || std::fflush(stdout) != 0) {
    return archiveError(args[0], "cannot copy entry " + entryPath);
  }
  return 0;
}

int unpackCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("unpack ARCHIVE DIR");
  CPackFile file;
  std::string reason;
  const auto pack = loadArchive(file, args[0], reason);
  if (!pack) return archiveError(args[0], reason);
  std::error_code code;
  // The error is ignored here; the open below reports any failure.
  fs::create_directories(args[1], code);
  const int root = ::open(args[1].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return archiveError(args[0], args[1] + ": " + std::strerror(errno));
  const int charset = entryCharset(*pack);
  // Any failed entry sets status to 1, but the loop continues with the remaining entries.
  int status = 0;
  for (const auto& [path, entry] : sortedEntries(*pack)) {
    const std::string shown = shownEntryName(path, charset);
    const std::vector<std::string> parts = safeEntryComponents(path, charset);
    if (parts.empty()) {
      status = archiveError(args[0], "refusing entry '" + shown + "': it leaves the folder");
      continue;
    }
    // The entry is opened before the output is created, so an unreadable entry leaves no empty
    // file behind.
    if (file.openEntry(entry, path)) {
      status = archiveError(args[0], "cannot read entry " + shown);
      continue;
    }
    std::FILE* out = createBelow(root, parts, reason);
    if (!out) {
      status = archiveError(args[0], "refusing entry '" + shown + "': " + reason);
      continue;
    }
    const bool failed = copyEntry(file, out);
    // fclose runs even when the copy failed, so the stream is always closed and its errors also
    // count.
    if (std::fclose(out) != 0 || failed) status = archiveError(args[0], "cannot write " + shown);
  }
  ::close(root);
  return status;
}

}  // namespace velmora::tool
