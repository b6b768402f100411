#include "Kdc.h"

#include <algorithm>
#include <iterator>

namespace camsim {

namespace {

const std::uint8_t jfifStart[20] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
                                    0x00, 0x01, 0x02, 0x01, 0x00, 0x64, 0x00, 0x4B, 0x00, 0x00};

void appendSwapped(Bytes& out, Bytes::const_iterator begin, Bytes::const_iterator end) {
    for (auto p = begin; p + 1 < end; p += 2) {
        out.push_back(*(p + 1));
        out.push_back(*p);
    }
}

} // namespace

Bytes kdcFromJpeg(const Bytes& jpeg) {
    // Everything behind SOI and a 16-byte JFIF APP0 is kept; the reader's fixed start stands in
    // for those 20 bytes. Without such an APP0 only SOI is replaced, which leaves a valid stream.
    size_t keepFrom = 2;
    if (jpeg.size() >= 20 && jpeg[2] == 0xFF && jpeg[3] == 0xE0 && jpeg[4] == 0x00 &&
        jpeg[5] == 0x10 && std::equal(jpeg.begin() + 6, jpeg.begin() + 11, jfifStart + 6))
        keepFrom = 20;
    Bytes body(jpeg.begin() + static_cast<long>(std::min(keepFrom, jpeg.size())), jpeg.end());
    // The reader drops an odd last byte; a pad after the end-of-image marker costs nothing.
    if (body.size() % 2 != 0)
        body.push_back(0x00);

    Bytes kdc(kdcHeaderSize + 2, 0);
    kdc[kdcCompressionOffset] = kdcJpegCompression;
    appendSwapped(kdc, body.begin(), body.end());
    return kdc;
}

Bytes jpegFromKdc(const Bytes& kdc) {
    if (kdc.size() < kdcHeaderSize + 2 || kdc[kdcCompressionOffset] != kdcJpegCompression)
        return {};
    Bytes jpeg(std::begin(jfifStart), std::end(jfifStart));
    appendSwapped(jpeg, kdc.begin() + kdcHeaderSize + 2, kdc.end());
    return jpeg;
}

} // namespace camsim
