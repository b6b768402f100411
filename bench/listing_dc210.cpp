// The peak memory of a DC210 listing of the largest card a camera can announce: 65535 pictures,
// read from the in-memory port (the directory reply of 1.3 MB in 258-byte packets) into a real
// container. Prints the process's peak resident size before and after the listing (getrusage
// maxrss) and what the listing added per record; exits 1 when the listing added 100 MB or more.

#include "ConnectionSettings.h"
#include "DC210Camera.h"
#include "FakeMainWindow.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "KodakPort.h"
#include "PortDouble.h"

#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main() {
    using namespace kodaktest;
    constexpr std::uint32_t pictures = 65535;
    FakeMainWindow window;
    // The stand-in window keeps every debug line; the program's window shows them and lets go.
    window.setDebugWindowOpen(false);
    window.settings().cameraType = kodakDC210;
    InstalledPort installed("COM1");
    auto camera = std::make_unique<DC210Camera>(&window);
    if (!camera->openPort(9600))
        return 2;

    std::vector<Bytes> entries;
    entries.reserve(pictures);
    for (std::uint32_t i = 0; i < pictures; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "DCP%05uJPG", i % 100000);
        entries.push_back(entry(name, 0x645C, 0x2A21, 300000 + i));
    }
    scriptData(installed.port(), command(0x7F), {0xD1}, 258,
               cameraInfo(static_cast<std::uint16_t>(pictures)));
    scriptData(installed.port(), command(0x4A), {0xD1}, 258, directory(entries));
    entries.clear();
    entries.shrink_to_fit();

    const long before = peakKilobytes();
    const bool listed = camera->getCameraInfo() && camera->getImageList();
    const long after = peakKilobytes();
    const unsigned long records = window.container().objectCount();
    camera->closePort();
    if (!listed || records != pictures) {
        std::fprintf(stderr, "listing failed: %lu records\n", records);
        return 2;
    }
    const double addedMegabytes = static_cast<double>(after - before) / 1024.0;
    std::printf("DC210 listing of %lu pictures (record %zu bytes, bitmap %zu bytes, not held)\n",
                records, sizeof(ImageRecord), thumbnailBytes);
    std::printf("peak resident before %.1f MB, after %.1f MB: the listing added %.1f MB, %.0f "
                "bytes per record\n",
                static_cast<double>(before) / 1024.0, static_cast<double>(after) / 1024.0,
                addedMegabytes, (after - before) * 1024.0 / static_cast<double>(records));
    return addedMegabytes < 100.0 ? 0 : 1;
}
