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
FontSetPtr listFonts(const std::string* family, const char* object, const char* other = nullptr) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  if (family != nullptr)
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family->c_str()));
  ObjectSetPtr objects(FcObjectSetBuild(object, other, static_cast<char*>(nullptr)));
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

// Monospaced, dual-width (CJK fonts whose full-width characters are two cells) and
// character-cell fonts count as fixed pitch.
bool isFixedPitch(FcPattern* font) {
  int spacing = FC_PROPORTIONAL;
  return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_DUAL;
}

// fontconfig's best match for the request: family (may be absent), style, language.
PatternPtr bestMatch(const std::string& family, const char* language, bool bold, bool italic) {
  PatternPtr request(FcPatternCreate());
  if (!request) return nullptr;
  if (!family.empty())
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (language != nullptr)
    FcPatternAddString(request.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
  FcPatternAddInteger(request.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(request.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(fontConfig(), request.get(), FcMatchPattern);
  FcDefaultSubstitute(request.get());
  FcResult result = FcResultNoMatch;
  return PatternPtr(FcFontMatch(fontConfig(), request.get(), &result));
}

// File, face index and first family name of a matched font; true when it has no file.
bool faceOf(FcPattern* font, FontFace& face) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return true;
  int index = 0;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  FcChar8* family = nullptr;
  face.file = reinterpret_cast<const char*>(file);
  face.index = index;
  face.family = FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch
                    ? reinterpret_cast<const char*>(family)
                    : std::string();
  return false;
}

bool usableName(const std::string& family) {
  return !family.empty() && family.find('\0') == std::string::npos;
}

}  // namespace

std::vector<std::string> fontFamilies(bool fixedPitchOnly) {
  std::set<std::string> names;
  if (fontConfig() == nullptr) return {};
  FontSetPtr fonts = listFonts(nullptr, FC_FAMILY, FC_SPACING);
  if (!fonts) return {};
  for (int i = 0; i < fonts->nfont; ++i) {
    if (fixedPitchOnly && !isFixedPitch(fonts->fonts[i])) continue;
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
      names.insert(reinterpret_cast<const char*>(name));
  }
  return {names.begin(), names.end()};
}

std::string fontFileForFamily(const std::string& family) {
  FontFace face;
  return findFontFace(family, false, false, face) ? std::string() : face.file;
}

bool findFontFace(const std::string& family, bool bold, bool italic, FontFace& face) {
  if (!usableName(family) || !fontConfig()) return true;
  // Only installed families count: the matcher alone would always offer a substitute.
  FontSetPtr listed = listFonts(&family, FC_FILE, FC_INDEX);
  if (!listed || listed->nfont == 0) return true;
  PatternPtr match = bestMatch(family, nullptr, bold, italic);
  if (match && hasFamily(match.get(), family) && !faceOf(match.get(), face)) return false;
  return faceOf(listed->fonts[0], face);
}

bool matchFontFace(const std::string& family, const std::string& language, bool bold, bool italic,
                   FontFace& face) {
  if (family.find('\0') != std::string::npos || language.find('\0') != std::string::npos ||
      !fontConfig())
    return true;
  PatternPtr match = bestMatch(family, language.empty() ? nullptr : language.c_str(), bold, italic);
  return !match || faceOf(match.get(), face);
}

}  // namespace velmora::platform
