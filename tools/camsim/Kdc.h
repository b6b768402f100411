#pragma once

#include "Bytes.h"

namespace camsim {

// A .KDC file wraps JPEG data: a 15680-byte header whose byte 707 names the compression (7),
// two bytes the reader skips, then the JPEG behind its opening JFIF segment, stored as 16-bit
// units with their bytes swapped. A reader puts back a fixed 20-byte JFIF start and swaps the
// pairs again, dropping an odd last byte.
constexpr std::size_t kdcHeaderSize = 15680;
constexpr std::size_t kdcCompressionOffset = 707;
constexpr std::uint8_t kdcJpegCompression = 7;

Bytes kdcFromJpeg(const Bytes& jpeg);
// What a reader of the layout above makes of a .KDC file (empty when it is not kind 7).
Bytes jpegFromKdc(const Bytes& kdc);

} // namespace camsim
