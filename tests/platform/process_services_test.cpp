/*
 * Tests process-level services against real processes, files and environment variables: the
 * single-instance lock and its path, XDG folder lookup, program path, environment reads, display
 * detection, URL opening and font lookup. ScopedEnvironment changes variables for one test and
 * restores them in its destructor. freshDir gives each test an empty folder, and heldInChild asks
 * a forked process about the lock, because the parent's own lock does not count as held by another
 * instance.
 */
#include "platform/process_services.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "support/temp_folder.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

fs::path tempPath(const std::string& name) {
  static test::TempFolder folder;
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  return folder / ((info ? std::string(info->name()) + "_" : std::string()) + name);
}

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
 public:
  // Only the first set of a name records the old value, so several sets in one test still restore
  // the value from before the test.
  void set(const char* name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) saved_[name] = environment(name);
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

fs::path freshDir(const std::string& name) {
  fs::path dir = tempPath(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Runs acquireInstanceLock in a child process and returns its answer.
bool heldInChild(const std::string& name) {
  pid_t pid = fork();
  // The child uses _exit, which skips atexit handlers and stdio flushes that would repeat the
  // parent's buffered output. It reports its answer as the exit status.
  if (pid == 0) _exit(acquireInstanceLock(name) ? 1 : 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return WEXITSTATUS(status) == 1;
}

TEST(InstanceLock, SecondProcessSeesTheLockOnlyForTheSameName) {
  ScopedEnvironment env;
  fs::path dir = freshDir("locks");
  env.set("XDG_RUNTIME_DIR", dir.string());
  // acquireInstanceLock returns false when this process got the lock, and true when another
  // process already holds it.
  EXPECT_FALSE(acquireInstanceLock("Velmora Game"));
  EXPECT_TRUE(heldInChild("Velmora Game"));
  EXPECT_FALSE(heldInChild("Velmora Game 2"));
  // Names that sanitise to the same characters still get different locks.
  EXPECT_FALSE(heldInChild("Velmora_Game"));
  EXPECT_FALSE(heldInChild("Velmora/Game"));
}

TEST(InstanceLock, HostileNamesStayInsideTheLockFolder) {
  ScopedEnvironment env;
  fs::path dir = freshDir("hostile");
  env.set("XDG_RUNTIME_DIR", dir.string());
  for (const std::string& name :
       std::vector<std::string>{"../../etc/x", ".", "..", "", "a\nb", std::string(5000, 'z'),
                                std::string("nul\0byte", 8)}) {
    std::string path = instanceLockPath(name);
    EXPECT_EQ(fs::path(path).parent_path(), dir) << name;
    std::string file = fs::path(path).filename().string();
    EXPECT_LT(file.size(), 200u);
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_NE(file, ".");
    EXPECT_NE(file, "..");
    EXPECT_FALSE(acquireInstanceLock(name)) << name;
  }
  // Each '/' becomes '_'; only the first 11 characters are checked.
  EXPECT_EQ(sanitiseLockName("../../etc/x").substr(0, 11), ".._.._etc_x");
  // Only files directly in the folder were made.
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    EXPECT_EQ(entry.path().parent_path(), dir);
}

TEST(InstanceLock, FallsBackToTmpWithTheUserId) {
  ScopedEnvironment env;
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  // Without XDG_RUNTIME_DIR the lock file goes to /tmp. Its name includes the user id, so
  // different users get different lock files.
  EXPECT_EQ(instanceLockPath("g"),
            "/tmp/velmora-" + std::to_string(getuid()) + "-" + sanitiseLockName("g") + ".lock");
  env.set("XDG_RUNTIME_DIR", "relative/dir");  // not absolute: ignored
  EXPECT_EQ(instanceLockPath("g").rfind("/tmp/", 0), 0u);
}

TEST(SpecialFolder, MapsShellFolderNumbersToXdgFolders) {
  ScopedEnvironment env;
  fs::path home = freshDir("home");
  env.set("HOME", home.string());
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("XDG_CONFIG_HOME", std::nullopt);
  env.set("XDG_DESKTOP_DIR", std::nullopt);
  env.set("XDG_DOCUMENTS_DIR", std::nullopt);
  const std::string h = home.string();
  // Each folder number maps to a default under HOME: 0x00 to Desktop, 0x05 to Documents, 0x28 to
  // HOME itself, and the others listed to .local/share.
  const std::pair<int, std::string> defaults[] = {
      {0x00, h + "/Desktop"},      {0x05, h + "/Documents"},
      {0x1A, h + "/.local/share"}, {0x1C, h + "/.local/share"},
      {0x23, h + "/.local/share"}, {0x24, h + "/.local/share"},
      {0x25, h + "/.local/share"}, {0x28, h},
      {0x2E, h + "/.local/share"},
  };
  for (auto& [csidl, path] : defaults) EXPECT_EQ(specialFolder(csidl), path) << csidl;

  // user-dirs.dirs and XDG variables take over.
  fs::create_directories(home / ".config");
  // Only a plain "$HOME/..." value is taken from user-dirs.dirs. The documents line holds a
  // command substitution instead, so the default stays.
  std::ofstream(home / ".config/user-dirs.dirs")
      << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
         "XDG_DOCUMENTS_DIR=\"$(rm -rf ~)/x\"\n";
  // The trailing '/' is dropped, giving /data/home.
  env.set("XDG_DATA_HOME", "/data/home/");
  EXPECT_EQ(specialFolder(0x00), h + "/Schreibtisch");
  EXPECT_EQ(specialFolder(0x05), h + "/Documents");  // not a simple value: default
  EXPECT_EQ(specialFolder(0x1A), "/data/home");
  env.set("XDG_DESKTOP_DIR", "/desk");
  EXPECT_EQ(specialFolder(0x00), "/desk");
  env.set("XDG_DATA_HOME", "relative");  // relative XDG paths are invalid: ignored
  EXPECT_EQ(specialFolder(0x1C), h + "/.local/share");
}

TEST(ProcessServices, ProgramPathAndEnvironment) {
  std::string path = programPath();
  EXPECT_TRUE(fs::path(path).is_absolute());
  EXPECT_EQ(fs::path(path).filename(), "velmora_platform_tests");

  ScopedEnvironment env;
  env.set("VELMORA_TEST_VALUE", "x y");
  EXPECT_EQ(environment("VELMORA_TEST_VALUE"), "x y");
  EXPECT_EQ(environment(nullptr), std::nullopt);
  env.set("DISPLAY", "");
  env.set("WAYLAND_DISPLAY", std::nullopt);
  // An empty DISPLAY is not counted as a display.
  EXPECT_FALSE(hasDisplay());
  env.set("WAYLAND_DISPLAY", "wayland-0");
  EXPECT_TRUE(hasDisplay());
}

TEST(ProcessServices, OpenUrlRefusesWhatXdgOpenWouldTakeAsAnOption) {
  // openUrl returns true when it starts no program. That happens for an empty URL and for one
  // beginning with '-', which xdg-open would read as an option.
  EXPECT_TRUE(openUrl(""));
  EXPECT_TRUE(openUrl("--help"));
  // A PATH without xdg-open: the spawn fails and is reported, nothing runs.
  ScopedEnvironment env;
  env.set("PATH", freshDir("empty_path").string());
  EXPECT_TRUE(openUrl("https://example.com/a b;echo x"));
}

TEST(ProcessServices, OpenUrlStartsXdgOpenWithTheUrlAsOneArgument) {
  // A stand-in xdg-open records its arguments; a shell would have split or run them.
  ScopedEnvironment env;
  fs::path bin = freshDir("fake_xdg_open");
  fs::path record = bin / "args.txt";
  // The script writes its argument count and then each argument, each followed by '|', into a .tmp
  // file, then renames it. The poll below therefore never reads a half-written record.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << record.string()
                                  << ".tmp' && mv '" << record.string() << ".tmp' '"
                                  << record.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  env.set("PATH", bin.string() + ":/usr/bin:/bin");
  const std::string url = "https://example.com/a b;echo $(id)&x=1";
  ASSERT_FALSE(openUrl(url));
  // openUrl does not wait for the program, so this polls up to 500 times at 10 ms, five seconds in
  // all.
  for (int i = 0; i < 500 && !fs::exists(record); ++i) usleep(10000);
  std::ifstream in(record);
  std::string args((std::istreambuf_iterator<char>(in)), {});
  // A count of one, with the URL intact, shows nothing split it at spaces or expanded $(id).
  EXPECT_EQ(args, "1|" + url + "|");
}

TEST(Fonts, FamiliesAndFilesComeFromFontconfig) {
  auto families = fontFamilies();
  // Unknown and empty family names both give an empty path.
  EXPECT_TRUE(fontFileForFamily("no such family 12345").empty());
  EXPECT_TRUE(fontFileForFamily("").empty());
  if (families.empty()) GTEST_SKIP() << "no fonts installed";
  std::string file = fontFileForFamily(families.front());
  EXPECT_FALSE(file.empty());
  EXPECT_TRUE(fs::exists(file)) << file;
}

}  // namespace
}  // namespace velmora::platform
