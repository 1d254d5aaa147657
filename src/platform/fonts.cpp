// Installed font families and their files, found through fontconfig.

#include <memory>
#include <set>

#include <fontconfig/fontconfig.h>

#include "platform/platform.h"

namespace velmora::platform {
namespace {

struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// Our own configuration, loaded once and freed at exit (the library's implicit default
// configuration is never released).
FcConfig* fontConfig() {
  static std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
  return config.get();
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// Every font whose family (any of its localised names) is `family`, or all fonts.
FontSetPtr listFonts(const std::string* family, const char* object) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  if (family != nullptr)
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family->c_str()));
  ObjectSetPtr objects(FcObjectSetBuild(object, static_cast<char*>(nullptr)));
  if (!objects) return nullptr;
  return FontSetPtr(FcFontList(fontConfig(), pattern.get(), objects.get()));
}

bool hasFamily(FcPattern* font, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
      return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> fontFamilies() {
  std::set<std::string> names;
  if (fontConfig() == nullptr) return {};
  FontSetPtr fonts = listFonts(nullptr, FC_FAMILY);
  if (!fonts) return {};
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
      names.insert(reinterpret_cast<const char*>(name));
  }
  return {names.begin(), names.end()};
}

std::string fontFileForFamily(const std::string& family) {
  if (family.empty() || family.find('\0') != std::string::npos || !fontConfig()) return {};
  // Only installed families count: fontconfig's matcher would always offer a substitute.
  FontSetPtr listed = listFonts(&family, FC_FILE);
  if (!listed || listed->nfont == 0) return {};

  // Prefer the regular face the matcher picks when it belongs to the family.
  PatternPtr request(FcPatternCreate());
  if (request) {
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(fontConfig(), request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(fontConfig(), request.get(), &result));
    FcChar8* file = nullptr;
    if (match && hasFamily(match.get(), family) &&
        FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch)
      return reinterpret_cast<const char*>(file);
  }
  FcChar8* file = nullptr;
  if (FcPatternGetString(listed->fonts[0], FC_FILE, 0, &file) == FcResultMatch)
    return reinterpret_cast<const char*>(file);
  return {};
}

}  // namespace velmora::platform
