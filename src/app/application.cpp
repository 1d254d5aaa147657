#include "app/application.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>

#include "app/command_line.h"
#include "app/game_folder.h"
#include "app/main_window.h"
#include "app/run_options.h"
#include "app/save_folder.h"
#include "app/startup_report.h"
#include "app/system_ini.h"
#include "app/variable_dump.h"
#include "config/dynamic_variables.h"
#include "engine/velmora.h"
#include "file/encoding.h"
#include "file/file.h"
#include "file/file_functions.h"
#include "file/host_path.h"
#include "file/process_state.h"
#include "pack/velmora_pack_file.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "platform/process_signals.h"
#include "stage/screen.h"

namespace velmora {

namespace {

// Larger client areas cannot be a real window and would only exhaust memory.
constexpr int kMaxClientSide = 16384;

std::string shownText(const std::string& text) {
  return programCharset() == kCharsetUtf8 ? text : sjisToUtf8(text);
}

// The platform back end: SDL when a window system is reachable, else headless.
std::unique_ptr<platform::IPlatform> createPlatform(const RunOptions& options, std::string& error) {
  bool headless = options.headless;
  if (!headless && !platform::hasDisplay()) {
    std::cerr << "velmora: no display (DISPLAY and WAYLAND_DISPLAY are unset); running "
                 "-headless\n";
    headless = true;
  }
  if (!headless) {
    if (auto sdl = platform::createSdlPlatform()) return sdl;
    std::cerr << "velmora: the window system cannot be started; running -headless\n";
  }
  platform::HeadlessOptions headlessOptions;
  headlessOptions.inputScript = options.inputScript;
  headlessOptions.wavOutput = options.audioOut;
  return platform::createHeadlessPlatform(headlessOptions, error);
}

// Start-up failures go to standard error always, and to a message box when there is a
// window system to show it.
void reportStartupError(platform::IPlatform& platform, const std::string& text) {
  std::cerr << kStartupErrorCaption << "\n" << text;
  if (text.empty() || text.back() != '\n') std::cerr << "\n";
  if (!platform.isHeadless()) {
    platform.messageBox(text, kStartupErrorCaption, platform::MessageIcon::Error);
  }
}

// Probes an engine path the way the game opens data: loose files, then the packs.
bool canOpenGameFile(CFileFactory& files, const std::string& path) {
  std::shared_ptr<CFile> file = files.create();
  if (!file || file->open(path)) return false;
  file->close();
  return true;
}

platform::WindowStyle windowStyle(const CDynamicVariables& store) {
  if (store.getBool("ini.Frameless")) return platform::WindowStyle::Frameless;
  if (store.getBool("ini.Resizable")) return platform::WindowStyle::Resizable;
  return platform::WindowStyle::Fixed;
}

int startAndRun(const std::vector<std::string>& arguments) {
  CDynamicVariables& store = CDynamicVariables::instance();
  const ArgumentMap argumentMap = parseCommandLine(joinArguments(arguments));
  store.setMap("ApplicationArguments", argumentMap);

  RunOptions options;
  std::string error;
  if (parseRunOptions(argumentMap, options, error)) {
    std::cerr << "velmora: " << error << "\n" << usageText();
    return kExitUsage;
  }
  if (options.help) {
    std::cout << usageText();
    return kExitOk;
  }
  if (!options.logFile.empty() && !std::ofstream(options.logFile, std::ios::trunc)) {
    std::cerr << "velmora: cannot write the log file " << options.logFile << "\n" << usageText();
    return kExitUsage;
  }

  // Paths found before system.ini is read are UTF-8.
  setProgramCharset(kCharsetUtf8);
  std::string programFile = platform::programPath();
  std::error_code cwdError;
  const std::string currentFolder = std::filesystem::current_path(cwdError).string();
  std::string gameFolder = chooseGameFolder(argumentMap, currentFolder, programFile);
  setCurrentFolder(gameFolder, kCharsetUtf8);
  std::string pack = choosePackPath(gameFolder, programFile, kCharsetUtf8);
  setPackPath(pack);

  // All game data, system.ini included, comes through the pack-aware factory.
  auto files = std::make_shared<CVelmoraPackFileFactory>();
  loadSystemIni(*files);
  if (options.debugLevel) {
    store.setInt("ini.DebugMode", 1);
    store.setInt("ini.DebugLevel", *options.debugLevel);
  }

  const std::string lockName = store.getString("ini.PreventMultipleProcess");
  if (!lockName.empty() && platform::acquireInstanceLock(lockName)) return kExitOk;

  if (programCharset() != kCharsetUtf8) {
    // Named in the game's charset; the file layer still reaches these host paths when
    // their names have no Shift_JIS form.
    programFile = engineNameOfHostPath(programFile, programCharset());
    gameFolder = engineNameOfHostPath(gameFolder, programCharset());
    setPackPath(engineNameOfHostPath(pack, programCharset()));
  }
  // Host folders stay Linux paths ('/'); joins made by the engine add '\', and the file
  // layer accepts both separators.
  store.setString("ApplicationPath", programFile);
  store.setString("GameDataPath", gameFolder);

  std::unique_ptr<platform::IPlatform> backEnd = createPlatform(options, error);
  if (!backEnd) {
    std::cerr << "velmora: " << error << "\n" << usageText();
    return kExitUsage;
  }
  platform::setCurrent(std::move(backEnd));
  platform::IPlatform& platform = platform::current();

  if (store.getBool("ini.ScreenSaver")) {
    const bool preview = argumentMap.count("p") || argumentMap.count("P");
    const bool run = argumentMap.count("s") || argumentMap.count("S");
    if (preview) return kExitOk;
    if (!run) {
      platform.messageBox(shownText(store.getString("ini.ScreenSaverTitle")), "",
                          platform::MessageIcon::None);
      return kExitOk;
    }
  }

  store.setString("SaveDataPath", resolveSaveFolder());

  platform::WindowDesc desc;
  desc.title = "";
  desc.centred = true;
  desc.style = windowStyle(store);
  desc.clientWidth = store.getInt("ini.Width");
  desc.clientHeight = store.getInt("ini.Height");
  // A window that may host the GPU renderer needs an OpenGL visual from the start.
  desc.openGl = !platform.isHeadless() && CScreen::openGlWanted();

  MainWindowOptions windowOptions;
  if (options.frames) windowOptions.frames = static_cast<uint64_t>(*options.frames);
  windowOptions.stopWhenWaitingForReader = platform.isHeadless() && !options.frames;
  if (platform.isHeadless()) {
    windowOptions.inputLeft = [&platform]() { return platform.inputLeft(); };
    // A headless run stopped from outside still ends through the loop and writes -dumpvars.
    platform::catchTerminationRequests();
    windowOptions.stopRequested = platform::terminationRequested;
  }
  windowOptions.resolvePath = [&options](const std::string& file) {
    return options.launchPath(file);
  };
  CMainWindow* mainWindow = nullptr;
  windowOptions.dumpVariables = [&mainWindow](const std::string& path) {
    if (mainWindow && mainWindow->engine() &&
        writeVariableDump(mainWindow->engine()->variables().listAll(), path)) {
      std::cerr << "velmora: cannot write " << path << "\n";
    }
  };
  auto window = std::make_unique<CMainWindow>(platform, windowOptions);
  mainWindow = window.get();
  if (desc.clientWidth < 0 || desc.clientHeight < 0 || desc.clientWidth > kMaxClientSide ||
      desc.clientHeight > kMaxClientSide || window->create(platform, desc)) {
    reportStartupError(platform, kWindowCreationFailed);
    return kExitStartFailed;
  }
  // Debug mode 1 writes the engine log to standard error, or to the -log file.
  std::shared_ptr<std::ofstream> logFile;
  if (!options.logFile.empty()) {
    logFile = std::make_shared<std::ofstream>(options.logFile, std::ios::binary | std::ios::app);
  }
  const bool bootFailed = window->startEngine(files, [&logFile](CVelmora& engine) {
    if (!logFile) return;
    engine.engineLog().setSink([logFile](const std::string& line) {
      *logFile << line;
      logFile->flush();
    });
  });
  if (bootFailed) {
    reportStartupError(platform, startupReport([&files](const std::string& path) {
                         return canOpenGameFile(*files, path);
                       }));
    return kExitStartFailed;
  }
  window->run();
  if (!options.dumpVariables.empty()) windowOptions.dumpVariables(options.dumpVariables);
  window.reset();
  return kExitOk;
}

}  // namespace

int runApplication(const std::vector<std::string>& arguments) {
  const int status = startAndRun(arguments);
  CDynamicVariables::destroyInstance();
  return status;
}

}  // namespace velmora
