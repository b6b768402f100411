/*
 * Shrinks a picture by averaging boxes of source pixels and lays the result out as thumbnail
 * bytes, either as plain RGB or as packed 4-bit gray. The byte functions take the size of the
 * image they are given, so scaling comes first.
 */
#include "Thumbnails.h"

#include <algorithm>

namespace camsim {

RgbImage scaleImage(const RgbImage& source, int width, int height) {
    // Filled with mid-gray, which is what an empty source returns.
    RgbImage out{width, height, Bytes(static_cast<size_t>(width) * height * 3, 128)};
    if (source.width <= 0 || source.height <= 0)
        return out;
    for (int y = 0; y < height; ++y) {
        int y0 = y * source.height / height;
        // Boxes are half-open and meet without gaps: from 480 rows to 72, row 0 averages rows 0 to
        // 5 and row 1 rows 6 to 12. When enlarging, max() keeps at least one row, so the pixel
        // count is never zero in the division below.
        int y1 = std::max(y0 + 1, (y + 1) * source.height / height);
        for (int x = 0; x < width; ++x) {
            int x0 = x * source.width / width;
            int x1 = std::max(x0 + 1, (x + 1) * source.width / width);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] +=
                            source.pixels[(static_cast<size_t>(sy) * source.width + sx) * 3 + c];
            unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            // Adding n / 2 rounds the average to nearest.
            for (int c = 0; c < 3; ++c)
                out.pixels[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

Bytes colourThumbnailBytes(const RgbImage& thumbnail) {
    return thumbnail.pixels;
}

Bytes grayscaleThumbnailBytes(const RgbImage& thumbnail) {
    // Width must be even, as a row takes width / 2 bytes. The zero fill matters because pixels are
    // OR-ed in.
    Bytes out(static_cast<size_t>(thumbnail.width / 2) * thumbnail.height, 0);
    for (int y = 0; y < thumbnail.height; ++y)
        for (int x = 0; x < thumbnail.width; ++x) {
            const std::uint8_t* p =
                &thumbnail.pixels[(static_cast<size_t>(y) * thumbnail.width + x) * 3];
            unsigned luma = (299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u;
            // Rounds 0 to 255 onto 0 to 15: luma 127 gives 7 and 128 gives 8.
            auto level = static_cast<std::uint8_t>((luma * 15u + 127u) / 255u);
            std::uint8_t& byte = out[static_cast<size_t>(y) * (thumbnail.width / 2) + x / 2];
            // A left pixel of 3 and a right one of 12 make 0xC3.
            byte |= (x % 2 == 0) ? level : static_cast<std::uint8_t>(level << 4);
        }
    return out;
}

} // namespace camsim
