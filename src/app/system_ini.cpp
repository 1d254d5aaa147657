/*
 * Loads the [WINDOWS] section of system.ini into the ini.* store keys in two passes. First every
 * key in kIniKeys gets its table default, then each is overwritten by the file's value, with the
 * stored default as the fallback. The charset used to parse comes from the UTF-8 detector. At the
 * end ini.Charset decides the program charset used from then on.
 */
#include "app/system_ini.h"

#include <string>
#include <vector>

#include "config/dynamic_variables.h"
#include "config/ini.h"
#include "file/encoding.h"
#include "file/file.h"
#include "file/process_state.h"

namespace velmora {

namespace {

enum class Kind { Int, Bool, String };

// One table row: intDefault also serves Bool rows (nonzero is true), and stringDefault is used
// only by String rows.
struct IniKey {
  const char* storeKey;
  const char* fileKey;
  Kind kind;
  int intDefault;
  const char* stringDefault;
};

// Store key, file key, kind and default, in the order they are read.
constexpr IniKey kIniKeys[] = {
    {"ini.Width", "WIDTH", Kind::Int, 800, ""},
    {"ini.Height", "HEIGHT", Kind::Int, 600, ""},
    {"ini.SideCut", "SIDECUT", Kind::Bool, 0, ""},
    {"ini.SidePicture", "SIDE_PICTURE", Kind::String, 0, ""},
    {"ini.SurfaceCacheSize", "SURFACE_CACHE_SIZE", Kind::Int, 0, ""},
    {"ini.FontCacheSize", "FONT_CACHE_SIZE", Kind::Int, 0, ""},
    {"ini.PowerSaving", "POWER_SAVING", Kind::Int, 0, ""},
    {"ini.Boot", "BOOT", Kind::String, 0, "main.iet"},
    {"ini.Charset", "CHARSET", Kind::String, 0, "SHIFT_JIS"},
    {"ini.NoSave", "NO_SAVE", Kind::Bool, 0, ""},
    {"ini.DebugMode", "DEBUG_MODE", Kind::Int, 0, ""},
    {"ini.DebugLevel", "DEBUG_LEVEL", Kind::Int, 0, ""},
    {"ini.DebugServerAnyAddress", "DEBUG_SERVER_ANY_ADDRESS", Kind::Bool, 0, ""},
    {"ini.ScreenSaver", "SCREEN_SAVER", Kind::Bool, 0, ""},
    {"ini.ScreenSaverTitle", "SCREEN_SAVER_TITLE", Kind::String, 0, ""},
    {"ini.SavePath", "SAVEPATH", Kind::String, 0, ""},
    {"ini.SavePathCSIDL", "SAVEPATH_CSIDL", Kind::Int, -1, ""},
    {"ini.Frameless", "FRAMELESS", Kind::Bool, 0, ""},
    {"ini.Resizable", "RESIZABLE", Kind::Bool, 0, ""},
    {"ini.FixedAspectRatio", "FIXED_ASPECT_RATIO", Kind::Bool, 0, ""},
    {"ini.ForceSoftwareRender", "FORCE_SOFTWARE_RENDER", Kind::Bool, 0, ""},
    {"ini.PreventMultipleProcess", "PREVENT_MULTIPLE_PROCESS", Kind::String, 0, ""},
};

constexpr const char* kSection = "WINDOWS";

}  // namespace

void loadSystemIni(CFileFactory& files) {
  int charset = programCharset();
  CIni ini(charset);
  std::shared_ptr<CFile> file = files.create();
  // open returns false on success here; with no file object or no file, `ini` stays empty and
  // every lookup below returns its default.
  if (file && !file->open("system.ini")) {
    const int32_t size = file->getSize();
    std::string text;
    if (size > 0) {
      text.resize(static_cast<std::size_t>(size));
      const int32_t got = file->read(text.data(), size);
      // A short read shrinks the text to the bytes actually got, and a zero or negative result
      // leaves it empty.
      text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    file->close();
    // The detector only confirms UTF-8; the reader already scans with the UTF-8 rule.
    if (detectCode(text, text.size()) == kCodeUtf8) charset = kCharsetUtf8;
    ini.setCharset(charset);
    ini.parse(text);
  }

  CDynamicVariables& store = CDynamicVariables::instance();
  // Defaults go into the store first so that the second pass can take its fallback from the store,
  // and so that a key absent from the file still exists with its default.
  for (const IniKey& key : kIniKeys) {
    switch (key.kind) {
      case Kind::Int:
        store.setInt(key.storeKey, key.intDefault);
        break;
      case Kind::Bool:
        store.setBool(key.storeKey, key.intDefault != 0);
        break;
      case Kind::String:
        store.setString(key.storeKey, key.stringDefault);
        break;
    }
  }
  for (const IniKey& key : kIniKeys) {
    switch (key.kind) {
      case Kind::Int:
        // intOr treats an empty value as absent, so "WIDTH=" keeps 800 while "WIDTH=abc" gives 0.
        store.setInt(key.storeKey, ini.intOr(kSection, key.fileKey, store.getInt(key.storeKey)));
        break;
      case Kind::Bool:
        store.setBool(key.storeKey, ini.boolOr(kSection, key.fileKey, store.getBool(key.storeKey)));
        break;
      case Kind::String:
        store.setString(key.storeKey,
                        ini.valueOr(kSection, key.fileKey, store.getString(key.storeKey)));
        break;
    }
  }
  // Uppercased so that "utf-8" in the file also selects UTF-8; any other name, the default
  // SHIFT_JIS included, selects Shift_JIS.
  store.setString("ini.Charset", toUpperMultibyte(store.getString("ini.Charset"), charset));
  setProgramCharset(store.getString("ini.Charset") == "UTF-8" ? kCharsetUtf8 : kCharsetSjis);
}

}  // namespace velmora
