// A whole QuillCamera connection with the camera's side played by the fuzzer: connect, thumbnails,
// transfers, deletes, disconnect.

#include <cstddef>
#include <cstdint>

#include "FuzzCamera.h"
#include "QuillCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcamera::fuzzSession<QuillCamera>(sanyoVPCDSC, data, size);
    return 0;
}
