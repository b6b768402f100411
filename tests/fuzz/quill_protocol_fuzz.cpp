// The Quill family's packet and register protocol with the camera's side played by the fuzzer:
// the wake-up, register reads and writes, an action, a data read, the speed switch, the rest.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzCamera.h"
#include "QuillCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcamera::Harness<QuillCamera> harness(sanyoVPCDSC);
    fuzzcamera::Bench& bench = harness.bench;
    QuillCamera* camera = harness.camera.get();
    bench.begin(data, size);
    if (!camera->openPort(9600)) {
        bench.finish();
        return 0;
    }
    camera->powerUp();
    std::uint32_t value = 0;
    camera->readRegister(12, value);
    std::uint16_t count = 0;
    camera->readRegister16(10, count);
    camera->setRegister(4, 1);
    camera->sendAction(7);
    // Sized from the camera's own answer, as the thumbnail is, but never more than a few packets;
    // the program's buffers are real memory even for an empty picture.
    const std::uint32_t wanted = value % 10000;
    std::vector<unsigned char> buffer(wanted + 1);
    camera->readData(15, buffer.data(), wanted);
    camera->setSpeed(38400);
    camera->powerDown();
    camera->closePort();
    bench.finish();
    return 0;
}
