// Single-instance lock, special folders, URL opening and the program path on Linux.

#include "platform/process_services.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

extern char** environ;

namespace velmora::platform {
namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string homeFolder() {
  if (auto home = environment("HOME"); home && isAbsolute(*home))
    return withoutTrailingSlash(*home);
  // No usable HOME: ask the user database, as login shells do.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && isAbsolute(entry->pw_dir))
    return withoutTrailingSlash(entry->pw_dir);
  return {};
}

std::string dataHome() {
  if (auto data = environment("XDG_DATA_HOME"); data && isAbsolute(*data))
    return withoutTrailingSlash(*data);
  std::string home = homeFolder();
  return home.empty() ? std::string() : home + "/.local/share";
}

// Reads KEY="$HOME/sub" or KEY="/abs" from user-dirs.dirs; anything fancier is ignored.
std::string userDirFromConfig(const std::string& key, const std::string& home) {
  std::string configHome;
  if (auto config = environment("XDG_CONFIG_HOME"); config && isAbsolute(*config))
    configHome = *config;
  else if (!home.empty())
    configHome = home + "/.config";
  else
    return {};
  std::ifstream in(configHome + "/user-dirs.dirs");
  std::string line;
  const std::string prefix = key + "=\"";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    if (line.size() < prefix.size() + 1 || line.back() != '"') return {};
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.find_first_of("\"\\`") != std::string::npos) return {};
    if (value == "$HOME") return home;
    if (value.compare(0, 6, "$HOME/") == 0) {
      if (home.empty()) return {};
      value = home + value.substr(5);
    }
    if (!isAbsolute(value) || value.find('$') != std::string::npos) return {};
    return withoutTrailingSlash(value);
  }
  return {};
}

std::string userDir(const char* key, const char* fallbackName) {
  if (auto direct = environment(key); direct && isAbsolute(*direct))
    return withoutTrailingSlash(*direct);
  std::string home = homeFolder();
  std::string fromConfig = userDirFromConfig(key, home);
  if (!fromConfig.empty()) return fromConfig;
  return home.empty() ? std::string() : home + "/" + fallbackName;
}

uint32_t fnv1a(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

// Lock descriptors stay open for the life of the process; this is their only owner.
std::vector<int>& heldLocks() {
  static std::vector<int> fds;
  return fds;
}

}  // namespace

std::string sanitiseLockName(const std::string& name) {
  constexpr size_t kMaxKept = 100;  // keeps the file name well under NAME_MAX
  std::string out;
  for (size_t i = 0; i < name.size() && out.size() < kMaxKept; ++i) {
    char c = name[i];
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '.' || c == '_' || c == '-';
    out += keep ? c : '_';
  }
  char hash[16];
  std::snprintf(hash, sizeof hash, "-%08x", static_cast<unsigned>(fnv1a(name)));
  // The hash suffix also means the result is never "." or "..".
  return out + hash;
}

std::string instanceLockPath(const std::string& name) {
  auto runtime = environment("XDG_RUNTIME_DIR");
  if (runtime && isAbsolute(*runtime))
    return withoutTrailingSlash(*runtime) + "/velmora-" + sanitiseLockName(name) + ".lock";
  // /tmp is shared by all users: the user id keeps one user's game from blocking another's.
  return "/tmp/velmora-" + std::to_string(getuid()) + "-" + sanitiseLockName(name) + ".lock";
}

bool acquireInstanceLock(const std::string& name) {
  std::string path = instanceLockPath(name);
  // O_NOFOLLOW: a planted symlink in a shared folder must not redirect the open.
  // O_CLOEXEC: programs we start (xdg-open) must not inherit and keep the lock.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "velmora: cannot open instance lock %s\n", path.c_str());
    return false;  // unable to tell: let the program run rather than refuse silently
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return true;
  }
  heldLocks().push_back(fd);
  return false;
}

std::string specialFolder(int csidl) {
  switch (csidl) {
    case 0x00:
      return userDir("XDG_DESKTOP_DIR", "Desktop");
    case 0x05:
      return userDir("XDG_DOCUMENTS_DIR", "Documents");
    case 0x28:
      return homeFolder();
    default:  // application data (0x1A, 0x1C, 0x23) and every other number
      return dataHome();
  }
}

bool openUrl(const std::string& url) {
  // xdg-open takes a leading '-' as an option; such a URL cannot be meant.
  if (url.empty() || url[0] == '-' || url.find('\0') != std::string::npos) return true;
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return true;
  // Reap the child in the background so it never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return false;
}

std::string programPath() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    if (buffer.size() >= 65536) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace velmora::platform
