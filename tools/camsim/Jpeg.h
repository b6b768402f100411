#pragma once

#include "Bytes.h"

#include <optional>

namespace camsim {

Bytes encodeJpeg(const RgbImage& image, int quality);
// Samples of `components` bytes a pixel (1 grayscale, 3 RGB, 4 CMYK), top row first.
Bytes encodeJpegSamples(const Bytes& samples, int width, int height, int components, int quality,
                        bool progressive);
// Decodes at a reduced scale when the picture is much larger than `atLeastWidth` wide, which is
// all a thumbnail needs; nullopt when the bytes are no JPEG the library can read.
std::optional<RgbImage> decodeJpeg(const Bytes& jpeg, int atLeastWidth = 0);

} // namespace camsim
