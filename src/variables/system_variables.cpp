/*
 * Supplies the start-up values of the s. variables: the settings' first-start defaults, the
 * engine's fixed version numbers, the configured data and save paths, the licence text, the build
 * time and the cleared status flags.
 */
#include "variables/system_variables.h"

#include <cstdio>
#include <cstring>

#include "config/dynamic_variables.h"

namespace velmora {

namespace {

constexpr int kEngineVersion = 2593;
constexpr int kMinimumSupportVersion = 1103;
constexpr int kSaveDataVersion = 1002;

// Day of the week (0 Sunday) of a Gregorian date.
int weekday(int year, int month, int day) {
  // One offset per month, indexed by month - 1. January and February are counted in the previous
  // year, so a leap day only adds from March on.
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

}  // namespace

std::string buildDate() {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const char* date = __DATE__;  // "Mmm dd yyyy", day padded with a space
  const char* time = __TIME__;  // "hh:mm:ss"
  int month = 1;
  for (int m = 0; m < 12; ++m) {
    // The month comes from matching the three-letter name; if none matches, it stays 1.
    if (std::strncmp(kMonths + m * 3, date, 3) == 0) month = m + 1;
  }
  int day = 0;
  int year = 0;
  // __DATE__ pads a one-digit day with a space, which %d skips.
  std::sscanf(date + 4, "%d %d", &day, &year);
  char text[32];
  // The result has the asctime shape: weekday, month, day padded to two places, time and year.
  std::snprintf(text, sizeof text, "%s %.3s %2d %s %d", kDays[weekday(year, month, day)], date, day,
                time, year);
  return text;
}

const std::string& copyrightNotices() {
  static const std::string kNotices =
      "zlib (C) 1995-2022 Jean-loup Gailly and Mark Adler. "
      "libpng (C) 1995-2022 The PNG Reference Library Authors. "
      "libjpeg-turbo (C) 2009-2022 D. R. Commander; this software is based in part on the "
      "work of the Independent JPEG Group. "
      "FreeType (C) 1996-2022 The FreeType Project (www.freetype.org). "
      "Fontconfig (C) 2000-2022 Keith Packard and others. "
      "Lua 5.1 (C) 1994-2012 Lua.org, PUC-Rio. "
      "libogg, libvorbis, libtheora (C) 1994-2020 Xiph.Org Foundation. "
      "SDL2 (C) 1997-2023 Sam Lantinga. "
      "Boost (C) the Boost authors, Boost Software License 1.0.";
  return kNotices;
}

void setSystemDefaults(CVelmoraVariables& vars) {
  for (const char* name : {"s.bgmvol", "s.sevol", "s.videovol", "s.automodewait"}) {
    vars.setInt(name, 1000);
  }
}

void publishSystemVariables(CVelmoraVariables& vars, const SystemVariableInfo& info) {
  const CDynamicVariables& config = CDynamicVariables::instance();
  // The version numbers are fixed constants of this build.
  vars.setInt("s.engineversion", kEngineVersion);
  vars.setInt("s.minimumsupportversion", kMinimumSupportVersion);
  vars.setInt("s.savedataversion", kSaveDataVersion);
  vars.setString("s.datapath", config.getString("GameDataPath"));
  vars.setString("s.savepath", config.getString("SaveDataPath"));
  vars.setString("s.copyright", copyrightNotices());
  vars.setString("s.builddate", buildDate());
  vars.setString("s.windowsversion", info.windowsVersion);
  vars.setInt("s.windowstouch", info.touch ? 1 : 0);
  // These flags are set to 0 on each call, replacing whatever values they held.
  for (const char* name : {"s.status.automode", "s.status.commandskip", "s.status.controlskip",
                           "s.status.alreadyread", "s.status.avoid", "s.status.windowbutton"}) {
    vars.setInt(name, 0);
  }
}

}  // namespace velmora
