// The built program against a simulated Kodak DC210 over its pty, driven by a test script: it
// connects, draws both kinds of thumbnail, transfers every picture byte for byte with the
// pictures' dates, paints the bands, deletes (also after a transfer), keeps or replaces existing
// files, cleans up after a camera that falls silent, and runs the after-transfer script.

#include "AppTestSupport.h"
#include "CamsimProcess.h"
#include "camsim/ImageStore.h"
#include "camsim/Thumbnails.h"
#include "transfer_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary PPM as the hook writes it: pixels as 0xRRGGBB, rows from the top.
struct Grab {
    long width = 0, height = 0;
    std::vector<unsigned long> rgb;
    unsigned long at(long x, long yFromBottom) const {
        return rgb.at(static_cast<std::size_t>((height - 1 - yFromBottom) * width + x));
    }
};

Grab readGrab(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Grab grab;
    in >> magic >> grab.width >> grab.height >> maxValue;
    in.get();
    for (long i = 0; i < grab.width * grab.height; ++i) {
        unsigned char p[3] = {};
        in.read(reinterpret_cast<char*>(p), 3);
        grab.rgb.push_back((p[0] << 16) | (p[1] << 8) | p[2]);
    }
    return grab;
}

// Where a record's thumbnail landed in the grab: its bottom-left pixel, from the reported cell.
struct Placement {
    long x1 = 0, y1 = 0;
    bool drawn = false;
};

Placement placementOf(const std::string& recordLine) {
    std::istringstream cell(recordLine.substr(recordLine.rfind('|') + 1));
    long left = 0, bottom = 0, right = 0, top = 0;
    cell >> left >> bottom >> right >> top;
    return {left + (right - left - 96) / 2 - 1, bottom + (top - bottom - 72) / 2, top > bottom};
}

// The rows of the thumbnail the test compares: all, or all but the two band rows at the bottom.
// Column 0 sits one pixel left of the cell and is clipped, so it is not compared.
int mismatches(const Grab& grab, const Placement& at, int firstRowFromBottom,
               const std::function<unsigned long(int x, int yFromTop)>& expected) {
    int wrong = 0;
    for (int b = firstRowFromBottom; b < 72; ++b)
        for (int x = 1; x < 96; ++x)
            if (grab.at(at.x1 + x, at.y1 + b) != expected(x, 71 - b))
                ++wrong;
    return wrong;
}

unsigned long colourPixel(const camsim::Picture& picture, int x, int yFromTop) {
    const auto* p = &picture.thumbnail96.pixels[(static_cast<std::size_t>(yFromTop) * 96 + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

unsigned long grayscalePixel(const camsim::Picture& picture, int x, int yFromTop) {
    const Bytes wire = camsim::grayscaleThumbnailBytes(picture.thumbnail96);
    const unsigned char byte = wire[static_cast<std::size_t>(yFromTop) * 48 + x / 2];
    const unsigned long v = ((x % 2 == 0) ? (byte & 0x0F) : (byte >> 4)) * 17u;
    return (v << 16) | (v << 8) | v;
}

bool bandIs(const Grab& grab, const Placement& at, unsigned long rgb) {
    for (int b = 0; b < 2; ++b)
        for (int x = 1; x < 96; ++x)
            if (grab.at(at.x1 + x, at.y1 + b) != rgb)
                return false;
    return true;
}

constexpr unsigned long red = 0xFF0000, blue = 0x0000FF;

class TransferE2e : public ::testing::Test {
protected:
    TransferE2e() : pictures(camsim::ImageStore::samples("dc210").card) {
        fs::create_directory("pics");
    }

    transfer::Run run(const transfer::Settings& settings, const std::vector<std::string>& script,
                      const std::vector<std::string>& faults = {}) {
        std::vector<std::string> arguments{"--model", "dc210"};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        CamsimProcess camera(arguments);
        transfer::Run result =
            transfer::runProgram(transfer::iniText(camera.slavePath(), settings), script);
        EXPECT_EQ(result.exitCode, 0) << "script stopped at: " << result.value("failed", "line");
        return result;
    }

    static std::vector<std::string> recordLines(const transfer::Run& run,
                                                const std::string& section) {
        std::vector<std::string> lines;
        const int count = std::atoi(run.value(section, "records").c_str());
        for (int i = 0; i < count; ++i)
            lines.push_back(run.value(section, "record" + std::to_string(i)));
        return lines;
    }

    void expectTransferred(const camsim::Picture& picture) {
        SCOPED_TRACE(picture.fileName());
        const fs::path file = fs::path("pics") / picture.fileName();
        EXPECT_TRUE(fileBytes(file) == picture.data);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        std::tm local{};
        localtime_r(&info.st_mtime, &local);
        const unsigned date = picture.fatDate, time = picture.fatTime;
        EXPECT_EQ(std::vector<int>({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec}),
                  std::vector<int>(
                      {static_cast<int>((date >> 9) + 1980), static_cast<int>((date >> 5) & 15),
                       static_cast<int>(date & 31), static_cast<int>(time >> 11),
                       static_cast<int>((time >> 5) & 63), static_cast<int>((time & 31) * 2)}));
    }

    AppWorkingDirectory directory;
    std::vector<camsim::Picture> pictures;
};

TEST_F(TransferE2e, ThumbnailsTransfersDatesAndBandsAsDrawn) {
    const auto result =
        run({{"Auto Download Thumbnails", "1"}, {"Auto Download 24-bit Thumbnails", "0"}},
            {"wait-log Connection established.", "wait-idle", "grab-container gray.ppm",
             "report grayscale", "command 1061", "command 1058", "wait-idle",
             "grab-container colour.ppm", "report colour", "command 1052", "wait-idle",
             "grab-container banded.ppm", "report banded", "command 1051", "wait-idle", "close"});

    // The listing, as the container shows it.
    const auto listed = recordLines(result, "grayscale");
    ASSERT_EQ(listed.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(listed[i].substr(0, listed[i].find('|')), pictures[i].fileName());

    struct Stage {
        const char* section;
        const char* grab;
        int firstRow;
        unsigned long (*pixel)(const camsim::Picture&, int, int);
    };
    for (const Stage& stage : {Stage{"grayscale", "gray.ppm", 0, grayscalePixel},
                               Stage{"colour", "colour.ppm", 0, colourPixel},
                               Stage{"banded", "banded.ppm", 2, colourPixel}}) {
        const Grab grab = readGrab(stage.grab);
        const auto lines = recordLines(result, stage.section);
        ASSERT_EQ(lines.size(), pictures.size()) << stage.section;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(std::string(stage.section) + " " + pictures[i].fileName());
            const Placement at = placementOf(lines[i]);
            ASSERT_TRUE(at.drawn);
            ASSERT_LE(at.y1 + 72, grab.height);
            EXPECT_EQ(mismatches(grab, at, stage.firstRow,
                                 [&](int x, int y) { return stage.pixel(pictures[i], x, y); }),
                      0);
            if (stage.firstRow == 2) {
                EXPECT_TRUE(bandIs(grab, at, red));
            }
        }
    }

    for (const auto& picture : pictures)
        expectTransferred(picture);
    // The .KDC picture was converted beside its download; the JPEG pictures were not.
    EXPECT_TRUE(fs::exists("pics/DCP00003.jpg"));
    EXPECT_FALSE(fs::exists("pics/DCP00001.jpg"));
    const auto log = appCrLfLines(appReadFile("ZOTRA.LOG"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Finished transfering file."),
              static_cast<long>(pictures.size()));
}

TEST_F(TransferE2e, DeleteRemovesThePicturesFromTheCamera) {
    const auto result =
        run({}, {"wait-log Connection established.", "wait-idle", "command 1061", "command 1064",
                 "wait-idle", "report deleted", "command 1051", "wait-idle", "command 1050",
                 "wait-log Connection established.", "wait-idle", "report relisted", "command 1051",
                 "wait-idle", "close"});
    EXPECT_EQ(result.value("deleted", "records"), "0");
    EXPECT_EQ(result.value("relisted", "records"), "0");
    EXPECT_TRUE(fs::is_empty("pics"));
}

TEST_F(TransferE2e, DeleteAfterTransferKeepsTheFilesAndEmptiesTheCamera) {
    const auto result =
        run({{"Auto Transfer Images", "1"}, {"Delete After Transfer", "1"}},
            {"wait-log Connection established.", "wait-idle", "report done", "command 1051",
             "wait-idle", "command 1050", "wait-log Connection established.", "wait-idle",
             "report relisted", "command 1051", "wait-idle", "close"});
    EXPECT_EQ(result.value("done", "records"), "0");
    EXPECT_EQ(result.value("relisted", "records"), "0");
    for (const auto& picture : pictures)
        expectTransferred(picture);
}

TEST_F(TransferE2e, AnExistingFileIsReplacedOnlyWithOverwriteDuplicates) {
    const std::string old = "an older picture of the same name";
    for (const char* overwrite : {"0", "1"}) {
        SCOPED_TRACE(std::string("Overwrite Duplicates=") + overwrite);
        fs::remove_all("pics");
        fs::create_directory("pics");
        appWriteFile("pics/DCP00002.JPG", old);
        run({{"Auto Transfer Images", "1"}, {"Overwrite Duplicates", overwrite}},
            {"wait-log Connection established.", "wait-idle", "command 1051", "wait-idle",
             "close"});
        const auto log = appCrLfLines(appReadFile("ZOTRA.LOG"));
        const bool refused =
            std::find(log.begin(), log.end(), "Image file already exists.") != log.end();
        if (std::string(overwrite) == "0") {
            EXPECT_TRUE(refused);
            EXPECT_EQ(appReadFile("pics/DCP00002.JPG"), old);
        } else {
            EXPECT_FALSE(refused);
            expectTransferred(pictures[1]);
        }
        for (std::size_t i : {0u, 2u, 3u})
            expectTransferred(pictures[i]);
    }
}

TEST_F(TransferE2e, ACameraFallingSilentFailsTheTransferAndDeleteFailedTransfersCleansUp) {
    for (const char* deleteFailed : {"1", "0"}) {
        SCOPED_TRACE(std::string("Delete Failed Transfers=") + deleteFailed);
        fs::remove_all("pics");
        fs::create_directory("pics");
        // Enough for the connect and the listing, not for the first picture.
        const auto result =
            run({{"Delete Failed Transfers", deleteFailed}, {"Timeout", "1"}},
                {"wait-log Connection established.", "wait-idle", "command 1061", "command 1052",
                 "wait-log Unable to transfer file.", "wait-idle", "grab-container failed.ppm",
                 "report failed-transfer", "command 1051", "wait-idle", "close"},
                {"--silent-after", "20000"});
        const fs::path first = fs::path("pics") / pictures[0].fileName();
        if (std::string(deleteFailed) == "1") {
            EXPECT_TRUE(fs::is_empty("pics"));
        } else {
            ASSERT_TRUE(fs::exists(first));
            EXPECT_LT(fs::file_size(first), pictures[0].data.size());
        }
        // The blue band of a transfer that began stays.
        const Grab grab = readGrab("failed.ppm");
        const auto lines = recordLines(result, "failed-transfer");
        ASSERT_EQ(lines.size(), pictures.size());
        EXPECT_TRUE(bandIs(grab, placementOf(lines[0]), blue));
    }
}

TEST_F(TransferE2e, TheAfterTransferScriptGetsTheSavedPathForEachPercentS) {
    const fs::path script = directory.path() / "record.sh";
    appWriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/args.txt\"\n");
    fs::permissions(script, fs::perms::owner_all);
    run({{"Auto Transfer Images", "1"},
         {"Script After Transfer", "1"},
         {"Script After Transfer Name", script.string() + " %s and %s"}},
        {"wait-log Connection established.", "wait-idle", "command 1051", "wait-idle", "close"});

    std::set<std::string> expected;
    for (const auto& picture : pictures)
        expected.insert("pics/" + picture.fileName() + " and pics/" + picture.fileName());
    // The scripts run detached; give them time to finish.
    std::set<std::string> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::istringstream lines(appReadFile(directory.path() / "args.txt"));
        got.clear();
        for (std::string line; std::getline(lines, line);)
            got.insert(line);
    }
    EXPECT_EQ(got, expected);
}

} // namespace
