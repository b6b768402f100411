#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace camsim {

using Bytes = std::vector<std::uint8_t>;

// An 8-bit RGB picture, top row first, three bytes a pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    Bytes pixels;
};

} // namespace camsim
