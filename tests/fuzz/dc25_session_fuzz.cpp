// A whole DC25Camera connection with the camera's side played by the fuzzer: connect, thumbnails,
// transfers, deletes, disconnect.

#include <cstddef>
#include <cstdint>

#include "DC25Camera.h"
#include "FuzzCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcamera::fuzzSession<DC25Camera>(kodakDC25, data, size);
    return 0;
}
