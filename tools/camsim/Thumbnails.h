#pragma once

#include "Bytes.h"

namespace camsim {

// Box-filtered scale to exactly width × height (the picture is stretched to fill).
RgbImage scaleImage(const RgbImage& source, int width, int height);

// Kodak colour thumbnail bytes: rows top first, pixels red, green, blue.
Bytes colourThumbnailBytes(const RgbImage& thumbnail);

// DC210 grayscale thumbnail: two 4-bit pixels a byte, the left one in the low four bits.
Bytes grayscaleThumbnailBytes(const RgbImage& thumbnail);

} // namespace camsim
