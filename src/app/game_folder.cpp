/*
 * Picks the game folder from the command line, the current folder or the program's folder, then
 * the pack archive inside it. Folder checks use the error-code overloads, so a missing or
 * unreadable path fails the check instead of throwing.
 */
#include "app/game_folder.h"

#include <filesystem>
#include <system_error>

#include "file/file.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

std::string withoutTrailingSeparator(fs::path path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string absoluteFolder(const std::string& folder) {
  std::error_code error;
  fs::path path = fs::absolute(fs::path(folder), error);
  // If the absolute form cannot be built, the folder is normalised as given.
  return withoutTrailingSeparator(error ? fs::path(folder) : path);
}

bool isFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(fs::path(path), error);
}

bool holdsGameData(const std::string& folder) {
  std::error_code error;
  if (fs::is_regular_file(fs::path(folder) / "system.ini", error)) return true;
  // Any entry with the .pfs extension counts; an iteration error ends the scan.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".pfs") return true;
  }
  return false;
}

bool canOpen(const std::string& path, int charset) {
  CFile file;
  file.setCharset(charset);
  // open answers true on failure, so only a probe that succeeded closes the file again.
  if (file.open(path)) return false;
  file.close();
  return true;
}

}  // namespace

std::string chooseGameFolder(const ArgumentMap& arguments, const std::string& currentFolder,
                             const std::string& programFile) {
  auto positional = arguments.find("0");
  if (positional != arguments.end() && isFolder(positional->second)) {
    return absoluteFolder(positional->second);
  }
  if (isFolder(currentFolder) && holdsGameData(currentFolder)) return absoluteFolder(currentFolder);
  return absoluteFolder(fs::path(programFile).parent_path().string());
}

std::string choosePackPath(const std::string& gameFolder, const std::string& programFile,
                           int charset) {
  const std::string named = gameFolder + "/" + fs::path(programFile).stem().string() + ".pfs";
  if (canOpen(named, charset)) return named;
  const std::string root = gameFolder + "/root.pfs";
  if (canOpen(root, charset)) return root;
  return programFile;
}

}  // namespace velmora
