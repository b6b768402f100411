// Measures camsim's paced line: bytes the camera sends per second, against the line rate of
// baud/10 (baud/11 on the DC25's parity line). Prints one ratio per case; exits 1 when one is
// more than 2% off.
#include "CamsimHost.h"
#include "CamsimProcess.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using Bytes = CamsimHost::Bytes;
using Clock = std::chrono::steady_clock;

struct Case {
    const char* model;
    unsigned speed;
    std::uint8_t speedHigh, speedLow;
    unsigned bitsPerByte;
    int repeats;
    // Sends a request, waits for the camera's first answer byte, and returns the number of data
    // bytes (packets and completion) the camera then sends.
    std::function<std::size_t(CamsimHost&)> request;
};

void expect(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "camsim_pace: %s\n", what);
        std::exit(2);
    }
}

std::size_t dc210Thumbnail(CamsimHost& host, std::uint8_t kind, std::size_t packets) {
    host.write(kodakwire::command(0x93, 0, 0, 0, kind));
    expect(host.read(1) == Bytes{0xD1}, "thumbnail command not acknowledged");
    host.write(kodakwire::pathPacket("\\PCCARD\\DCIMAGES\\DCP00001.JPG"));
    expect(host.read(1) == Bytes{0xD2}, "path packet refused");
    return packets * 1026 + 1;
}

std::size_t dc25Command(CamsimHost& host, std::uint8_t code, std::size_t packets) {
    host.write(kodakwire::command(code, 0, 0, 1));
    expect(host.read(1) == Bytes{0xD1}, "picture command not acknowledged");
    return packets * 1025 + 1;
}

// Reads `total` bytes as packets of `packetSize` answered 0xD2, then the completion byte.
void drain(CamsimHost& host, std::size_t total, std::size_t packetSize) {
    for (std::size_t left = total - 1; left > 0; left -= packetSize) {
        expect(host.read(packetSize, 10000).size() == packetSize, "short packet");
        host.write({0xD2});
    }
    expect(host.read(1, 10000) == Bytes{0x00}, "no completion byte");
}

} // namespace

int main() {
    if (std::getenv("ZOTRA_CAMSIM") == nullptr)
        setenv("ZOTRA_CAMSIM", CAMSIM_PATH, 0);
    const Case cases[] = {
        {"dc210", 9600, 0x96, 0x00, 10, 1, [](CamsimHost& h) { return dc210Thumbnail(h, 0, 4); }},
        {"dc210", 115200, 0x11, 0x52, 10, 2,
         [](CamsimHost& h) { return dc210Thumbnail(h, 1, 21); }},
        {"dc25", 9600, 0x96, 0x00, 11, 3, [](CamsimHost& h) { return dc25Command(h, 0x65, 1); }},
        {"dc25", 115200, 0x11, 0x52, 11, 1, [](CamsimHost& h) { return dc25Command(h, 0x66, 15); }},
    };
    bool allGood = true;
    for (const auto& c : cases) {
        CamsimProcess sim({"--model", c.model, "--pace"});
        CamsimHost host(sim.slavePath());
        if (c.speed != 9600) {
            host.write(kodakwire::command(0x41, 0, c.speedHigh, c.speedLow));
            expect(host.read(1) == Bytes{0xD1}, "speed switch not acknowledged");
            host.setSpeed(c.speed);
        }
        std::size_t bytes = 0;
        Clock::duration elapsed{};
        for (int i = 0; i < c.repeats; ++i) {
            std::size_t total = c.request(host);
            // The clock starts when the first packet's first slice lands, so that slice is not
            // counted: what is timed is the line carrying the rest.
            Bytes first = host.read(1, 10000);
            auto start = Clock::now();
            expect(first.size() == 1, "no data");
            std::size_t packetSize = std::string(c.model) == "dc25" ? 1025 : 1026;
            expect(host.read(packetSize - 1, 10000).size() == packetSize - 1, "short packet");
            host.write({0xD2});
            if (total > packetSize + 1)
                drain(host, total - packetSize, packetSize);
            else
                expect(host.read(1, 10000) == Bytes{0x00}, "no completion byte");
            elapsed += Clock::now() - start;
            bytes += total - 1;
        }
        double seconds = std::chrono::duration<double>(elapsed).count();
        double rate = bytes / seconds;
        double lineRate = static_cast<double>(c.speed) / c.bitsPerByte;
        double ratio = rate / lineRate;
        bool good = std::fabs(ratio - 1.0) <= 0.02;
        allGood = allGood && good;
        std::printf("%-6s %6u bit/s: %7zu bytes in %7.3f s = %9.1f B/s; line rate %9.1f B/s; "
                    "ratio %.4f %s\n",
                    c.model, c.speed, bytes, seconds, rate, lineRate, ratio, good ? "ok" : "OFF");
    }
    return allGood ? 0 : 1;
}
