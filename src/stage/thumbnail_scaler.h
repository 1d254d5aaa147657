#pragma once
// Bilinear scaling of 32-bit surfaces in 16.16 fixed point, halving first while the
// target is less than half the source (save-slot thumbnails).

#include <cstdint>

#include "display/rect.h"

namespace velmora {

class ISurface;

// Scales the source rectangle (left, top, width, height) of a 32-bit source into dest,
// created as width x height in format 1. True on failure (bad sizes or formats).
bool scaleThumbnail(ISurface& source, int32_t left, int32_t top, int32_t width, int32_t height,
                    ISurface& dest, int32_t destWidth, int32_t destHeight);

// One bilinear pass of the rectangle into dest at dest's own size; dest must be 32-bit.
void scaleBilinear(ISurface& source, int32_t left, int32_t top, int32_t width, int32_t height,
                   ISurface& dest);

}  // namespace velmora
