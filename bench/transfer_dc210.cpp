// Times the program's DC210 transfer of a 1 MB picture at 115200 bit/s from camsim at the line's
// pace, with the debug log window closed and then open (byte dumps, write-through "ZOTRA.LOG").
// Line-rate share = payload bytes × 10 / baud ÷ elapsed, from the moment the transfer is chosen
// until the queue is idle again; CPU = the program's user and system time over the same span,
// as a share of one core. Targets: 99% and under 1% closed, 95% open. Exits 1 when one is missed.
// An argument "closed" or "open" runs that case alone.

#include "CamsimProcess.h"
#include "camsim/Jpeg.h"
#include "camsim/Samples.h"
#include "transfer_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t pictureBytes = 1024 * 1024;
constexpr unsigned baud = 115200;

struct Outcome {
    double share = 0, cpu = 0, seconds = 0;
    bool intact = false;
};

Outcome transferOnce(const fs::path& pictures, const std::vector<unsigned char>& picture,
                     bool debugWindow) {
    CamsimProcess camera({"--model", "dc210", "--pace", "--images", pictures.string()});
    fs::remove_all("pics");
    fs::create_directory("pics");
    const transfer::Run run =
        transfer::runProgram(transfer::iniText(camera.slavePath(), {}, debugWindow),
                             {"wait-idle", "report start", "command 1061", "command 1052",
                              "wait-idle", "report end", "command 1051", "wait-idle", "close"});
    if (run.exitCode != 0 || run.value("start", "records") != "1") {
        std::fprintf(stderr, "transfer_dc210: the program did not run the script (stopped at %s)\n",
                     run.value("failed", "line").c_str());
        std::exit(2);
    }
    Outcome outcome;
    const double ms = std::stod(run.value("end", "clock")) - std::stod(run.value("start", "clock"));
    const double cpuMs = std::stod(run.value("end", "cpu")) - std::stod(run.value("start", "cpu"));
    outcome.seconds = ms / 1000;
    outcome.share = (pictureBytes * 10.0 / baud) / outcome.seconds;
    outcome.cpu = cpuMs / ms;
    std::ifstream in("pics/BENCH001.JPG", std::ios::binary);
    outcome.intact = std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                                std::istreambuf_iterator<char>()) == picture;
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    if (std::getenv("ZOTRA_CAMSIM") == nullptr)
        setenv("ZOTRA_CAMSIM", CAMSIM_PATH, 0);
    if (std::getenv("ZOTRA_BIN") == nullptr)
        setenv("ZOTRA_BIN", ZOTRA_PATH, 0);

    // A real JPEG padded to 1 MB: decoders stop at its end marker, so camsim still draws its
    // thumbnails, and the bytes on the wire are exactly 1 MB.
    char pattern[] = "zotra-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 2;
    const fs::path work = fs::absolute(pattern);
    fs::current_path(work);
    fs::create_directory("camera");
    std::vector<unsigned char> picture = camsim::encodeJpeg(camsim::samplePixels(1), 90);
    picture.resize(pictureBytes, 0);
    std::ofstream("camera/BENCH001.JPG", std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.data()), static_cast<long>(picture.size()));

    bool good = true;
    struct Case {
        const char* name;
        bool debugWindow;
        double shareTarget;
        double cpuTarget;
    };
    for (const Case& c :
         {Case{"debug log closed", false, 0.99, 0.01}, Case{"debug log open", true, 0.95, 1.0}}) {
        if (!only.empty() && only != (c.debugWindow ? "open" : "closed"))
            continue;
        const Outcome o = transferOnce(work / "camera", picture, c.debugWindow);
        const bool met = o.intact && o.share >= c.shareTarget && o.cpu < c.cpuTarget;
        good = good && met;
        std::printf("%-17s %zu bytes at %u bit/s in %7.3f s: %6.2f%% of the line rate "
                    "(target %.0f%%), CPU %5.2f%% of a core%s, file %s: %s\n",
                    c.name, pictureBytes, baud, o.seconds, o.share * 100, c.shareTarget * 100,
                    o.cpu * 100, c.cpuTarget < 1.0 ? " (target < 1%)" : "",
                    o.intact ? "intact" : "DIFFERS", met ? "ok" : "MISSED");
        std::fflush(stdout);
    }
    fs::current_path(work.parent_path());
    fs::remove_all(work);
    return good ? 0 : 1;
}
