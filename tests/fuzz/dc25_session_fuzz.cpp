// A whole DC25Camera connection with the camera's side played by the fuzzer: connect, thumbnails,
// transfers, deletes, disconnect.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "DC25Camera.h"
#include "FuzzCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcamera::Bench bench;
    static std::unique_ptr<DC25Camera> camera = [] {
        bench.window.settings().cameraType = kodakDC25;
        return std::make_unique<DC25Camera>(&bench.window);
    }();
    bench.begin(data, size);
    fuzzcamera::runSession(*camera, bench);
    bench.trace();
    return 0;
}
