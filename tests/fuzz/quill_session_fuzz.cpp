// A whole QuillCamera connection with the camera's side played by the fuzzer: connect, thumbnails,
// transfers, deletes, disconnect.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzCamera.h"
#include "QuillCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcamera::Bench bench;
    static std::unique_ptr<QuillCamera> camera = [] {
        bench.window.settings().cameraType = sanyoVPCDSC;
        return std::make_unique<QuillCamera>(&bench.window);
    }();
    bench.begin(data, size);
    fuzzcamera::runSession(*camera, bench);
    bench.trace();
    return 0;
}
