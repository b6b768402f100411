// The Kodak family's protocol reads with the camera's side played by the fuzzer: commands and
// their acknowledgement, a host packet, data in each model's packets, the camera information,
// the speed switch and the card.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzCamera.h"
#include "TestCameras.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcamera::Harness<TestKodakCamera> harness(kodakDC210);
    fuzzcamera::Bench& bench = harness.bench;
    TestKodakCamera* camera = harness.camera.get();
    bench.begin(data, size);
    // The settings byte's top bit picks the packet layout: DC210's, or DC120's and DC25's.
    const bool dc210 = size > 0 && (data[0] & 0x80) == 0;
    camera->cameraType = dc210 ? kodakDC210 : kodakDC120;
    const std::uint32_t packetBytes = dc210 ? 258 : 1025;
    if (!camera->openPort(9600)) {
        bench.finish();
        return 0;
    }
    if (bench.window.settings().baudRate != 9600)
        camera->setSpeed(bench.window.settings().baudRate);
    camera->openCard();
    camera->sendCommand(0x4A);
    std::vector<unsigned char> payload(KodakCamera::pathPayloadBytes, 0x41);
    camera->writePacket(payload.data(), static_cast<std::uint32_t>(payload.size()));
    std::vector<unsigned char> buffer(3000 + packetBytes);
    camera->readData(buffer.data(), 3000, packetBytes);
    unsigned char info[KodakCamera::cameraInfoBytes + 1024];
    camera->readCameraInfo(info, packetBytes);
    camera->closeCard();
    camera->closePort();
    bench.finish();
    return 0;
}
