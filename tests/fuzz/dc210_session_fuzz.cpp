// A whole DC210Camera connection with the camera's side played by the fuzzer: connect, thumbnails,
// transfers, deletes, disconnect.

#include <cstddef>
#include <cstdint>

#include "DC210Camera.h"
#include "FuzzCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcamera::fuzzSession<DC210Camera>(kodakDC210, data, size);
    return 0;
}
