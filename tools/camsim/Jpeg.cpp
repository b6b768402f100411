/*
 * Converts between raw pixels and JPEG streams in memory through libjpeg. Encoding feeds rows
 * straight from the caller's samples; decoding may shrink the picture on the way and turns a fatal
 * library error into an empty result by jumping back into decodeJpeg.
 */
#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <stdexcept>

namespace camsim {

namespace {

// `base` must stay the first member: onError casts the library's pointer to it back to the whole
// struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit never returns, and its default handler ends the process.
void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

} // namespace

Bytes encodeJpeg(const RgbImage& image, int quality) {
    return encodeJpegSamples(image.pixels, image.width, image.height, 3, quality, false);
}

// `samples` must hold width * height * components bytes, with no padding between rows.
Bytes encodeJpegSamples(const Bytes& samples, int width, int height, int components, int quality,
                        bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPLE*>(samples.data() + static_cast<size_t>(info.next_scanline) *
                                                             width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes result(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated this buffer with malloc and leaves freeing it to the caller, here
    // once the bytes are copied.
    std::free(buffer);
    return result;
}

std::optional<RgbImage> decodeJpeg(const Bytes& jpeg, int atLeastWidth) {
    if (jpeg.empty())
        return std::nullopt;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = quiet;
    RgbImage image;
    // Armed before the first library call that can fail; a fatal error in any later one resumes
    // here with 1.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    if (atLeastWidth > 0) {
        info.scale_num = 1;
        info.scale_denom = 1;
        // Halves while the result stays at least twice the wanted width, leaving detail for the
        // final scaling. For 96, a 640-wide picture stops at 320, since 160 is below 192.
        while (info.scale_denom < 8 &&
               static_cast<int>(info.image_width / (info.scale_denom * 2)) >= atLeastWidth * 2)
            info.scale_denom *= 2;
    }
    jpeg_start_decompress(&info);
    // The output size reflects the chosen scale only after jpeg_start_decompress, so the pixel
    // buffer is sized here.
    image.width = static_cast<int>(info.output_width);
    image.height = static_cast<int>(info.output_height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPLE* row =
            image.pixels.data() + static_cast<size_t>(info.output_scanline) * image.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

} // namespace camsim
