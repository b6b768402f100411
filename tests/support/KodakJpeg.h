#pragma once

// Decodes JPEG bytes with libjpeg into 8-bit RGB rows, for comparing pictures by their pixels.

#include <cstdio>
#include <jpeglib.h>
#include <optional>
#include <setjmp.h>
#include <vector>

namespace kodaktest {

struct DecodedJpeg {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgb;
    bool operator==(const DecodedJpeg&) const = default;
};

namespace detail {
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    int warnings;
};
inline void jpegFailed(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
// Level -1 is a warning: corrupt or missing data that libjpeg papers over (a cut-off file
// decodes to grey rows with one).
inline void jpegWarned(j_common_ptr info, int level) {
    if (level < 0)
        ++reinterpret_cast<JpegError*>(info->err)->warnings;
}
} // namespace detail

// nullopt when libjpeg cannot read the bytes as a picture, or reads them only with a warning.
inline std::optional<DecodedJpeg> decodeJpeg(const std::vector<unsigned char>& bytes) {
    jpeg_decompress_struct info{};
    detail::JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = detail::jpegFailed;
    error.manager.emit_message = detail::jpegWarned;
    DecodedJpeg picture;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture.width = info.output_width;
    picture.height = info.output_height;
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            picture.rgb.data() + static_cast<std::size_t>(info.output_scanline) * picture.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (error.warnings != 0)
        return std::nullopt;
    return picture;
}

} // namespace kodaktest
