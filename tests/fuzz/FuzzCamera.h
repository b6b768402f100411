#pragma once

// What every harness needs to let a fuzzer play the camera: the input cut into the camera's
// replies, a main window with a scratch transfer directory, and the in-memory port under "COM1"
// that answers each write of the host with the next reply, whatever the host wrote.
//
// Input layout: a settings byte, then replies, each a 2-byte little-endian length (cut to what
// is left) and that many bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ConnectionSettings.h"
#include "FakeMainWindow.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "PortDouble.h"

namespace fuzzcamera {

using Bytes = PortDouble::Bytes;

inline std::deque<Bytes> replies(const std::uint8_t* data, std::size_t size) {
    std::deque<Bytes> out;
    std::size_t at = 0;
    while (at < size) {
        std::size_t length = data[at];
        if (at + 1 < size)
            length |= static_cast<std::size_t>(data[at + 1]) << 8;
        at += 2;
        if (at > size)
            at = size;
        if (length > size - at)
            length = size - at;
        out.emplace_back(data + at, data + at + length);
        at += length;
    }
    return out;
}

// One main window for the whole run; each input gets an empty transfer directory and a fresh
// port.
class Bench {
public:
    Bench()
        : folder(std::filesystem::temp_directory_path() /
                 ("zotra-fuzz-" + std::to_string(::getpid()))) {}
    ~Bench() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Starts an input: settings from its first byte, the rest as replies.
    PortDouble& begin(const std::uint8_t* data, std::size_t size) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::create_directories(folder);
        window.clearRecords();
        window.container().deleteAllObjects();
        const std::uint8_t flags = size > 0 ? data[0] : 0;
        ConnectionSettings& settings = window.settings();
        settings.directory = folder.string() + "/";
        window.setDebugWindowOpen((flags & 0x01) != 0);
        settings.ignoreMemoryCard = (flags & 0x02) != 0;
        settings.convertKdcToJpg = (flags & 0x04) != 0;
        settings.keepThumbnails = (flags & 0x08) != 0;
        settings.alternateStartup = (flags & 0x10) != 0;
        settings.overwriteDuplicates = (flags & 0x20) != 0;
        settings.baudRate = (flags & 0x40) != 0 ? 115200 : 9600;
        // A follow-up request would only queue up: no message loop runs here.
        settings.deleteAfterTransfer = 0;
        settings.timeout = 1;
        port.reset();
        port = std::make_unique<InstalledPort>("COM1");
        port->port().answerEveryWrite(size > 0 ? replies(data + 1, size - 1) : std::deque<Bytes>{});
        return port->port();
    }

    // With ZOTRA_FUZZ_TRACE set, what an input made the program show and log, for reading a
    // crash's input back.
    void trace() const {
        if (!std::getenv("ZOTRA_FUZZ_TRACE"))
            return;
        for (const std::string& line : window.debugLines())
            std::fprintf(stderr, "  log: %s\n", line.c_str());
        for (const std::string& text : window.statusTexts())
            std::fprintf(stderr, "  status: %s\n", text.c_str());
    }

    FakeMainWindow window;
    std::filesystem::path folder;
    std::unique_ptr<InstalledPort> port;
};

// The run's one bench and one driver of a camera type; the driver goes first at exit, while
// the window it logs to still stands.
template <class Driver> struct Harness {
    explicit Harness(std::uint16_t cameraType) {
        bench.window.settings().cameraType = cameraType;
        camera = std::make_unique<Driver>(&bench.window);
    }
    Bench bench;
    std::unique_ptr<Driver> camera;
};

// The requests a connection serves, as the dispatcher frames them: the connect, then for the
// first three records both thumbnails, a transfer and a delete, then the disconnect.
template <class Driver> void runSession(Driver& camera, Bench& bench) {
    auto framed = [&camera](auto operation) {
        if (camera.usesPowerSessions() && !camera.powerUp())
            return;
        operation();
        camera.powerDown();
    };
    bool ok = camera.openPort(9600);
    if (ok && camera.usesPowerSessions())
        ok = camera.powerUp();
    else if (ok && bench.window.settings().baudRate != camera.portSpeed)
        ok = camera.setSpeed(bench.window.settings().baudRate);
    ok = ok && camera.openCard() && camera.getCameraInfo() && camera.getImageList() &&
         camera.powerDown();
    if (ok) {
        std::vector<std::uint32_t> numbers;
        ICnrCtl::ObjectCursor cursor(bench.window.container());
        for (cursor.setToFirst(); cursor.isValid() && numbers.size() < 3; cursor.setToNext())
            if (auto* record = dynamic_cast<ImageRecord*>(cursor.current()))
                numbers.push_back(record->objectNumber);
        for (std::uint32_t number : numbers) {
            framed([&] { camera.getGrayscaleThumbnail(number); });
            framed([&] { camera.getColourThumbnail(number); });
            framed([&] { camera.transferImage(number); });
            framed([&] { camera.deleteImage(number); });
        }
    }
    if (camera.usesPowerSessions())
        camera.powerUp();
    if (camera.cardOpen)
        camera.closeCard();
    if (camera.usesPowerSessions())
        camera.powerDown();
    if (camera.connected)
        camera.closePort();
}

// A whole connection of the driver with the input as the camera's side.
template <class Driver>
void fuzzSession(std::uint16_t cameraType, const std::uint8_t* data, std::size_t size) {
    static Harness<Driver> harness(cameraType);
    harness.bench.begin(data, size);
    runSession(*harness.camera, harness.bench);
    harness.bench.trace();
}

} // namespace fuzzcamera
