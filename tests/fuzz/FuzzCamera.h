#pragma once

// What every harness needs to let a fuzzer play the camera: the input cut into the camera's
// replies, a main window with a scratch transfer directory, and the in-memory port under "COM1"
// that answers each write of the host with the next reply, whatever the host wrote.
//
// Input layout: a settings byte (the bits' meaning is Bench::prepare's), then replies, each a
// 2-byte little-endian length (cut to what is left) and that many bytes.
//
// Whatever the camera sends, nothing may appear, change or vanish outside the transfer
// directory; a harness that finds otherwise aborts, so libFuzzer keeps the input and a replay
// of it fails.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "CameraRequest.h"
#include "ConnectionSettings.h"
#include "DispatchFakes.h"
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

// An oracle's finding: what went wrong goes to stderr with the input's trace, then the process
// aborts.
[[noreturn]] void fail(const std::string& finding);

// One main window for the whole run; each input gets an empty transfer directory and a fresh
// port. The directory lies two levels below the run's root, where a camera's 8.3 name with
// "../" in it could reach; a file stands at each of those levels.
class Bench {
public:
    Bench()
        : root(std::filesystem::temp_directory_path() /
               ("zotra-fuzz-" + std::to_string(::getpid()))),
          folder(root / "up2" / "up1" / "transfer") {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        std::filesystem::create_directories(folder);
        for (const std::filesystem::path& file : sentinels())
            std::ofstream(file, std::ios::binary) << sentinelText;
        current = this;
    }
    ~Bench() {
        current = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Starts an input: settings from its first byte, the rest as replies.
    PortDouble& begin(const std::uint8_t* data, std::size_t size) {
        prepare(data, size);
        port.reset();
        port = std::make_unique<InstalledPort>("COM1");
        port->port().answerEveryWrite(size > 0 ? replies(data + 1, size - 1) : std::deque<Bytes>{});
        return port->port();
    }

    // Everything begin does but the port: settings from the first byte, an empty directory.
    void prepare(const std::uint8_t* data, std::size_t size) {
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
        // Sessions run through the dispatcher; its follow-ups are the top bit's.
        const bool followUps = (flags & 0x80) != 0;
        settings.autoDownloadThumbnails = followUps;
        settings.autoDownload4BitThumbnails = followUps;
        settings.autoDownload24BitThumbnails = followUps;
        settings.autoTransferImages = followUps;
        settings.deleteAfterTransfer = 1;
        settings.deleteFailedTransfers = 1;
        settings.pauseBetweenCommands = 0;
        // A script would start a process per request; none runs here.
        settings.scriptAfterConnecting = 0;
        settings.scriptAfterTransfer = 0;
        settings.scriptAfterDelete = 0;
        settings.scriptNoMoreImages = 0;
        settings.scriptDisconnect = 0;
        settings.timeout = 1;
    }

    // Ends an input: the trace, and the look outside the transfer directory.
    void finish() const {
        trace();
        checkOutside();
    }

    // Nothing but the directory and the files at its levels may be under the root, and those
    // files hold what they held.
    void checkOutside() const {
        namespace fs = std::filesystem;
        const std::vector<fs::path> files = sentinels();
        std::error_code error;
        for (auto entry = fs::recursive_directory_iterator(root, error);
             entry != fs::recursive_directory_iterator(); entry.increment(error)) {
            const fs::path& path = entry->path();
            if (path == folder) {
                entry.disable_recursion_pending();
                continue;
            }
            const bool level =
                path == folder.parent_path() || path == folder.parent_path().parent_path();
            if (!level && std::find(files.begin(), files.end(), path) == files.end())
                fail("written outside the transfer directory: " + path.string());
        }
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            if (!in.is_open() || text != sentinelText)
                fail("a file outside the transfer directory was changed or removed: " +
                     file.string());
        }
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
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            std::fprintf(stderr, "  file: %s (%ju bytes)\n", entry.path().filename().c_str(),
                         static_cast<std::uintmax_t>(entry.file_size(ignored)));
    }

    // A 8.3 camera name reaches these as "../ABCDE.JPG" and "../../AB.JPG".
    std::vector<std::filesystem::path> sentinels() const {
        return {folder.parent_path() / "ABCDE.JPG", folder.parent_path().parent_path() / "AB.JPG"};
    }
    static constexpr const char* sentinelText = "not the program's";

    // The run's bench, whose trace a finding shows.
    static inline const Bench* current = nullptr;

    RecordingWindow window;
    std::filesystem::path root;
    std::filesystem::path folder;
    std::unique_ptr<InstalledPort> port;
};

inline void fail(const std::string& finding) {
    if (Bench::current)
        Bench::current->trace();
    std::fprintf(stderr, "FUZZ ORACLE: %s\n", finding.c_str());
    std::fflush(stderr);
    std::abort();
}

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

// Runs the camera's queue until it is empty, follow-ups included.
inline void drain(Camera& camera, Bench& bench) {
    QueueDrain queue(camera, bench.window);
    queue.run();
}

// A connection as the main window's commands make it: the connect request with the follow-ups
// it posts, then for the first three records both thumbnails, a transfer and a delete, then the
// disconnect.
inline void runSession(Camera& camera, Bench& bench) {
    camera.postRequest(connectRequest, 0);
    drain(camera, bench);
    std::size_t posted = 0;
    for (std::uint32_t number : objectNumbers(bench.window)) {
        if (posted++ == 3)
            break;
        for (unsigned long request :
             {grayscaleThumbnailRequest, colourThumbnailRequest, transferRequest, deleteRequest})
            camera.postRequest(request, number);
    }
    camera.postRequest(disconnectRequest, 0);
    drain(camera, bench);
}

// A whole connection of the driver with the input as the camera's side.
template <class Driver>
void fuzzSession(std::uint16_t cameraType, const std::uint8_t* data, std::size_t size) {
    static Harness<Driver> harness(cameraType);
    harness.bench.begin(data, size);
    runSession(*harness.camera, harness.bench);
    harness.bench.finish();
}

} // namespace fuzzcamera
