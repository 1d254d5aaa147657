#include "file/host_path.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "file/encoding.h"
#include "file/process_state.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Folder listings by absolute, normalised host folder. The surface loader thread opens
// files too, so the map is locked.
struct Listing {
  std::vector<std::string> names;   // sorted
  std::vector<std::string> folded;  // names[k] with letters folded
};

struct ListingCache {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<const Listing>> listings;
  // Bumped by every forget, so a listing read while a write changed the folder is not kept.
  uint64_t generation = 0;
};

ListingCache& listingCache() {
  static ListingCache cache;
  return cache;
}

// Host paths the system gave, by the name the engine sees them under. Only paths that do
// not survive the conversion to the game's charset and back are kept.
struct HostNames {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> engineToHost;
};

HostNames& hostNames() {
  static HostNames names;
  return names;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Whether `path` begins with the folder `folder` names, either separator matching either.
bool startsWithPath(const std::string& path, const std::string& folder) {
  if (path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (path[i] != folder[i] && !(isSeparator(path[i]) && isSeparator(folder[i]))) return false;
  }
  return path.size() == folder.size() || isSeparator(path[folder.size()]);
}

// The remembered host path whose engine name is the longest leading part of enginePath
// (ending at a separator or the end); `length` is that name's length. Empty when none is.
std::string hostPrefixOf(const std::string& enginePath, size_t& length) {
  HostNames& names = hostNames();
  std::lock_guard lock(names.mutex);
  std::string host;
  length = 0;
  for (const auto& [engine, hostPath] : names.engineToHost) {
    if (engine.size() <= length || !startsWithPath(enginePath, engine)) continue;
    length = engine.size();
    host = hostPath;
  }
  return host;
}

std::string folderKey(const std::string& hostFolder) {
  std::error_code error;
  fs::path path = fs::absolute(hostFolder.empty() ? fs::path(".") : fs::path(hostFolder), error);
  if (error) return hostFolder;
  std::string key = path.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// Simple case folding of one code point: ASCII, Latin-1, Greek, Cyrillic and the
// full-width Latin letters, the ranges where Windows file names ignore case in practice.
// Every fold keeps the UTF-8 length of the character.
char32_t foldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F)) {
    return c + 32;
  }
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
  return c;
}

// The name with letters folded; bytes that are not valid UTF-8 stay as they are, so two
// different malformed names never compare equal.
std::string foldedName(const std::string& name) {
  std::string out = name;
  size_t i = 0;
  while (i < out.size()) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b < 0x80) {
      out[i] = static_cast<char>(foldCase(b));
      ++i;
      continue;
    }
    const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : (b >= 0xE0 && b <= 0xEF ? 3 : 0);
    bool valid = length != 0 && i + length <= out.size();
    char32_t c = length == 2 ? (b & 0x1F) : (b & 0x0F);
    for (size_t k = 1; valid && k < length; ++k) {
      const auto t = static_cast<unsigned char>(out[i + k]);
      valid = (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    if (!valid) {
      ++i;
      continue;
    }
    const char32_t folded = foldCase(c);
    if (folded != c && length == 2) {
      out[i] = static_cast<char>(0xC0 | (folded >> 6));
      out[i + 1] = static_cast<char>(0x80 | (folded & 0x3F));
    } else if (folded != c) {
      out[i] = static_cast<char>(0xE0 | (folded >> 12));
      out[i + 1] = static_cast<char>(0x80 | ((folded >> 6) & 0x3F));
      out[i + 2] = static_cast<char>(0x80 | (folded & 0x3F));
    }
    i += length;
  }
  return out;
}

// Sorted names in the folder; null when it cannot be listed (failures are not cached, so
// a folder created later is seen).
std::shared_ptr<const Listing> listFolder(const std::string& hostFolder) {
  const std::string key = folderKey(hostFolder);
  ListingCache& cache = listingCache();
  uint64_t generation = 0;
  {
    std::lock_guard lock(cache.mutex);
    auto it = cache.listings.find(key);
    if (it != cache.listings.end()) return it->second;
    generation = cache.generation;
  }
  std::error_code error;
  fs::directory_iterator iterator(key, error);
  if (error) return nullptr;
  auto listing = std::make_shared<Listing>();
  for (; iterator != fs::directory_iterator(); iterator.increment(error)) {
    if (error) return nullptr;
    listing->names.push_back(iterator->path().filename().string());
  }
  std::sort(listing->names.begin(), listing->names.end());
  for (const std::string& name : listing->names) listing->folded.push_back(foldedName(name));
  std::lock_guard lock(cache.mutex);
  if (cache.generation == generation) cache.listings[key] = listing;
  return listing;
}

std::string matchComponent(const std::string& folder, const std::string& component) {
  const auto listing = listFolder(folder);
  if (!listing) return {};
  const auto& names = listing->names;
  if (std::binary_search(names.begin(), names.end(), component)) return component;
  const std::string wanted = foldedName(component);
  for (size_t k = 0; k < names.size(); ++k) {
    if (listing->folded[k] == wanted) return names[k];
  }
  // The listing may predate an entry made by someone else (another program, a test);
  // one look at the exact name keeps that entry reachable.
  std::error_code error;
  const fs::path exact = (folder.empty() ? fs::path(".") : fs::path(folder)) / component;
  if (fs::exists(exact, error)) {
    forgetHostFolder(folder);
    return component;
  }
  return {};
}

bool exists(const std::string& hostPath) {
  std::error_code error;
  return fs::exists(hostPath, error);
}

// Matches the components one by one; `matchedAll` says whether every one was found.
std::string resolve(const std::string& written, bool& matchedAll) {
  matchedAll = true;
  std::string result;
  std::string folder;  // the folder listed for the next component; empty = current folder
  size_t start = 0;
  if (!written.empty() && written[0] == '/') {
    result = "/";
    folder = "/";
    start = 1;
  }
  while (start <= written.size()) {
    size_t end = written.find('/', start);
    if (end == std::string::npos) end = written.size();
    const std::string component = written.substr(start, end - start);
    std::string name = component;
    if (matchedAll && !component.empty() && component != "." && component != "..") {
      name = matchComponent(folder, component);
      if (name.empty()) {
        matchedAll = false;
        name = component;
      }
    }
    result += name;
    if (end < written.size()) result += '/';
    folder = result;
    start = end + 1;
  }
  return result;
}

}  // namespace

std::string hostPathAsWritten(const std::string& enginePath, int charset) {
  if (charset == kCharsetUtf8) {
    std::string path = enginePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }
  // Windows reads narrow paths in the ANSI code page whatever the game's charset, so
  // every non-UTF-8 path is Shift_JIS at the host. Converting first keeps a 0x5C trail
  // byte from being taken for a separator. A leading host path the system gave keeps its
  // own bytes; it ends on a whole character, so the rest converts on its own.
  size_t hostLength = 0;
  std::string path = hostPrefixOf(enginePath, hostLength);
  std::string rest = sjisToUtf8(std::string_view(enginePath).substr(hostLength));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  path += rest;
  return path;
}

std::string engineNameOfHostPath(const std::string& hostPath, int charset) {
  if (charset == kCharsetUtf8) return hostPath;
  std::string engine = utf8ToSjis(hostPath);
  // A host path that comes back unchanged needs no entry, unless it holds a '\\' that the
  // conversion would take for a separator.
  if (sjisToUtf8(engine) == hostPath && hostPath.find('\\') == std::string::npos) return engine;
  HostNames& names = hostNames();
  std::lock_guard lock(names.mutex);
  for (auto& [known, host] : names.engineToHost) {
    if (known == engine) {
      host = hostPath;  // the latest host path named so wins
      return engine;
    }
  }
  names.engineToHost.emplace_back(engine, hostPath);
  return engine;
}

std::string matchHostEntry(const std::string& hostFolder, const std::string& name) {
  return matchComponent(hostFolder, name);
}

std::string hostPath(const std::string& enginePath, int charset) {
  const std::string written = hostPathAsWritten(enginePath, charset);
  if (written.empty() || exists(written)) return written;
  bool matchedAll = false;
  std::string resolved = resolve(written, matchedAll);
  return matchedAll ? resolved : written;
}

void clearHostPathCache() {
  ListingCache& cache = listingCache();
  std::lock_guard lock(cache.mutex);
  cache.listings.clear();
  ++cache.generation;
}

void forgetHostFolder(const std::string& hostFolder) {
  const std::string key = folderKey(hostFolder);
  ListingCache& cache = listingCache();
  std::lock_guard lock(cache.mutex);
  cache.listings.erase(key);
  ++cache.generation;
}

}  // namespace velmora
