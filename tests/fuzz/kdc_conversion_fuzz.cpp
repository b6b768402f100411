// The .KDC to JPEG conversion of a downloaded file whose bytes the fuzzer chooses.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

#include "DC210Camera.h"
#include "FuzzCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcamera::Harness<DC210Camera> harness(kodakDC210);
    fuzzcamera::Bench& bench = harness.bench;
    DC210Camera* camera = harness.camera.get();
    const std::uint8_t settings = 0;
    bench.begin(&settings, 1);
    const std::string path = (bench.folder / "DCP00001.KDC").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    camera->convertKdcFile(path, static_cast<std::uint32_t>(size));
    bench.finish();
    return 0;
}
