/*
 * Loads the five FFmpeg libraries at run time by major-version soname and fills a TFfmpegApi table
 * with every function listed in VELMORA_FFMPEG_FUNCTIONS. The work happens once per process, in
 * the constructor of a function-local static. Callers get the table, or null plus the error text
 * of the first library or symbol that failed.
 */
#include "video/ffmpeg_api.h"

#include <array>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include "platform/shared_library.h"

namespace velmora {

namespace {

// The enumerator order indexes both kSonames and the libraries array, and kLibraryCount is their
// size.
enum TLibrary { avutil, avcodec, avformat, swscale, swresample, kLibraryCount };

// The sonames the headers we were built with belong to, so the layouts agree.
constexpr std::array<const char*, kLibraryCount> kSonames = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};

struct TLoaded {
  std::array<platform::CSharedLibrary, kLibraryCount> libraries;
  TFfmpegApi api;
  std::string error;
  bool ok = false;

  // The constructor stops at the first failure with ok false and error set. Libraries opened
  // before that stay open in the array.
  TLoaded() {
    for (size_t i = 0; i < kLibraryCount; ++i) {
      std::string why;
      // A nonzero result from openInstalled means the library did not open, and why holds the
      // reason.
      if (libraries[i].openInstalled(kSonames[i], why)) {
        error = "cannot load " + std::string(kSonames[i]) + ": " + why;
        return;
      }
    }
// The macro expands once per listed (library, function) pair. #name supplies both the symbol to
// look up and the text of the error message.
#define VELMORA_FFMPEG_RESOLVE(library, name)                                        \
  api.name = reinterpret_cast<decltype(api.name)>(libraries[library].symbol(#name)); \
  if (!api.name) {                                                                   \
    error = std::string(kSonames[library]) + " has no " #name;                       \
    return;                                                                          \
  }
    VELMORA_FFMPEG_FUNCTIONS(VELMORA_FFMPEG_RESOLVE)
#undef VELMORA_FFMPEG_RESOLVE
    ok = true;
  }
};

}  // namespace

const TFfmpegApi* loadFfmpeg(std::string* error) {
  // A failure is cached with the rest, so later calls return the same null and message without
  // trying again.
  static const TLoaded loaded;
  if (error) *error = loaded.error;
  return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace velmora
