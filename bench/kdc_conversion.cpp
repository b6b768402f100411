// Times the .KDC to JPEG conversion of a 1 MB file against a plain byte-swapping copy of the same
// file (`dd conv=swab`, dd's own block size), measured in the same run, best of several rounds.
// The converter runs twice: reporting to a stand-in main window, and on a thread of its own
// reporting to the program's real main window (progress indicator and status line across
// threads), as the camera thread does. Prints the ratios; exits 1 when one is above 1.5.

#include "AppTestSupport.h"
#include "ConnectionSettings.h"
#include "DC210Camera.h"
#include "FakeMainWindow.h"
#include "IApplication.h"
#include "MainWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t fileBytes = 1024 * 1024;
constexpr int rounds = 7;

void writeKdc(const fs::path& path) {
    std::vector<char> bytes(fileBytes);
    std::uint32_t seed = 12345;
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<char>(seed >> 24);
    }
    bytes[707] = 7; // the one compression kind converted
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double ddSeconds(const fs::path& source, const fs::path& target) {
    const std::string in = "if=" + source.string(), out = "of=" + target.string();
    const char* argv[] = {"dd", in.c_str(), out.c_str(), "conv=swab", "status=none", nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "dd", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "kdc_conversion: cannot start dd\n");
        std::exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = seconds(Clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kdc_conversion: dd failed\n");
        std::exit(2);
    }
    return elapsed;
}

double convertSeconds(KodakCamera& camera, const fs::path& source) {
    const auto start = Clock::now();
    camera.convertKdcFile(source.string(), fileBytes);
    const double elapsed = seconds(Clock::now() - start);
    if (fs::file_size(source.parent_path() / "picture.jpg") != 20 + fileBytes - 15680 - 2) {
        std::fprintf(stderr, "kdc_conversion: the JPEG has the wrong size\n");
        std::exit(2);
    }
    return elapsed;
}

struct Best {
    double convert = 1e9, dd = 1e9;
};

// Alternates the two, so both see the same state of the machine.
Best measure(KodakCamera& camera, const fs::path& folder) {
    Best best;
    for (int i = 0; i < rounds; ++i) {
        best.convert = std::min(best.convert, convertSeconds(camera, folder / "picture.kdc"));
        best.dd = std::min(best.dd, ddSeconds(folder / "picture.kdc", folder / "swabbed"));
    }
    return best;
}

bool print(const char* what, const Best& best) {
    const double ratio = best.convert / best.dd;
    std::printf("%-28s convert %8.2f ms, dd conv=swab %8.2f ms, ratio %.2f %s\n", what,
                best.convert * 1000, best.dd * 1000, ratio, ratio <= 1.5 ? "ok" : "OVER");
    return ratio <= 1.5;
}

} // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AppWorkingDirectory directory;
    const fs::path folder = directory.path();
    writeKdc(folder / "picture.kdc");
    bool good = true;

    {
        FakeMainWindow window;
        window.setDebugWindowOpen(false);
        DC210Camera camera(&window);
        good = print("stand-in main window:", measure(camera, folder)) && good;
    }

    // The real main window, its debug log closed as on an ordinary day.
    appWriteFile("zotra.ini", "[ZOTRA Main Window]\nx1=0\ny1=0\nx2=800\ny2=600\ndebug=0\n");
    auto window = std::make_unique<MainWindow>();
    Best best;
    const bool measured =
        static_cast<bool>(appWaitUntil([&] { return window->startUpFinished(); }));
    if (measured) {
        std::thread cameraThread([&] {
            DC210Camera camera(window.get());
            best = measure(camera, folder);
            IApplication::current().exit(0);
        });
        IApplication::current().run();
        cameraThread.join();
        good = print("program's main window:", best) && good;
    } else {
        std::fprintf(stderr, "kdc_conversion: the main window did not start\n");
        good = false;
    }
    window.reset();
    return good ? 0 : 1;
}
