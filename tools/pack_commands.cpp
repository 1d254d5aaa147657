#include "pack_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "file/file.h"
#include "pack/pack_file.h"
#include "pack/pack_index.h"
#include "pack/pack_writer.h"

namespace velmora::tool {

namespace fs = std::filesystem;

namespace {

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
  auto pack = files.loadPack(path);
  if (pack) return pack;
  CFile file;
  if (file.open(path)) {
    reason = "cannot open the file";
    return nullptr;
  }
  CPackFile::CPackFileInfo scratch;
  scratch.path = path;
  if (!readPackArchive(file, scratch, &reason)) reason = "cannot read the archive";
  return nullptr;
}

std::vector<std::pair<std::string, CPackFile::CFileInfo>> sortedEntries(
    const CPackFile::CPackFileInfo& pack) {
  std::vector<std::pair<std::string, CPackFile::CFileInfo>> entries(pack.entries.begin(),
                                                                    pack.entries.end());
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

// Copies the open entry to out in large blocks. True on failure.
bool copyEntry(CPackFile& file, std::FILE* out) {
  std::vector<char> block(static_cast<std::size_t>(kCopyBlock));
  int32_t left = file.getSize();
  while (left > 0) {
    const int32_t got = file.read(block.data(), std::min(left, kCopyBlock));
    if (got <= 0) return true;
    if (std::fwrite(block.data(), 1, static_cast<std::size_t>(got), out) !=
        static_cast<std::size_t>(got)) {
      return true;
    }
    left -= got;
  }
  return false;
}

}  // namespace

std::vector<std::string> safeEntryComponents(const std::string& entryPath) {
  std::vector<std::string> parts;
  if (entryPath.empty() || entryPath.find('\0') != std::string::npos) return {};
  std::size_t start = 0;
  while (true) {
    const std::size_t end = entryPath.find_first_of("\\/", start);
    std::string part = entryPath.substr(start, end == std::string::npos ? end : end - start);
    if (part.empty() || part == "." || part == "..") return {};
    parts.push_back(std::move(part));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // "C:\x" names a drive on the system the archive was made for.
  if (parts.front().find(':') != std::string::npos) return {};
  return parts;
}

int packCommand(const std::vector<std::string>& args) {
  constexpr const char* kUsage = "pack [-v VERSION] OUT.pfs DIR";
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
  const fs::path outAbsolute = fs::weakly_canonical(out, code);
  CPackWriter writer;
  fs::recursive_directory_iterator it(dir, code), end;
  if (code) return archiveError(out, words[1] + ": " + code.message());
  for (; it != end; it.increment(code)) {
    if (code) return archiveError(out, words[1] + ": " + code.message());
    if (!it->is_regular_file(code)) continue;
    if (fs::weakly_canonical(it->path(), code) == outAbsolute) continue;  // packing into DIR
    std::string entry = it->path().lexically_relative(dir).generic_string();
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
  const bool patched = !pack->patches.empty();
  for (const auto& [path, entry] : sortedEntries(*pack)) {
    std::fwrite(path.data(), 1, path.size(), stdout);
    std::printf("\t%d\t%d", entry.offset, entry.size);
    if (patched) std::printf("\t%s", entry.name.c_str());
    std::fputc('\n', stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : archiveError(args[0], "cannot write the listing");
}

int catCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("cat ARCHIVE ENTRY");
  CPackFile file;
  std::string reason;
  const auto pack = loadArchive(file, args[0], reason);
  if (!pack) return archiveError(args[0], reason);
  std::string entryPath = args[1];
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
  int status = 0;
  for (const auto& [path, entry] : sortedEntries(*pack)) {
    const std::vector<std::string> parts = safeEntryComponents(path);
    if (parts.empty()) {
      status = archiveError(args[0], "refusing entry '" + path + "': it leaves the folder");
      continue;
    }
    fs::path target = args[1];
    for (const std::string& part : parts) target /= part;
    std::error_code code;
    fs::create_directories(target.parent_path(), code);
    if (code) {
      status = archiveError(args[0], target.parent_path().string() + ": " + code.message());
      continue;
    }
    if (file.openEntry(entry, path)) {
      status = archiveError(args[0], "cannot read entry " + path);
      continue;
    }
    std::FILE* out = std::fopen(target.string().c_str(), "wb");
    if (!out) {
      status = archiveError(args[0], "cannot create " + target.string());
      continue;
    }
    const bool failed = copyEntry(file, out);
    if (std::fclose(out) != 0 || failed) {
      status = archiveError(args[0], "cannot write " + target.string());
    }
  }
  return status;
}

}  // namespace velmora::tool
