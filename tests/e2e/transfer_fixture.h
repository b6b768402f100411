#pragma once

// The end-to-end transfer tests' fixture: a fresh working directory, the simulator's sample
// pictures to compare with, one program run per call against a new simulated camera of the
// fixture's model (a DC210 unless a test's fixture names another), and readers for the grabbed
// container pixels.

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
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace transfertest {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

inline Bytes fileBytes(const fs::path& path) {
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

inline Grab readGrab(const std::string& path) {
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

// A field of a reported record line: 0 name, 1 size, 2 date, 3 time, 4 the drawn cell.
inline std::string recordField(const std::string& recordLine, int index) {
    std::istringstream fields(recordLine);
    std::string field;
    for (int i = 0; i <= index; ++i)
        std::getline(fields, field, '|');
    return field;
}

inline Placement placementOf(const std::string& recordLine) {
    std::istringstream cell(recordLine.substr(recordLine.rfind('|') + 1));
    long left = 0, bottom = 0, right = 0, top = 0;
    cell >> left >> bottom >> right >> top;
    return {left + (right - left - 96) / 2 - 1, bottom + (top - bottom - 72) / 2, top > bottom};
}

// The rows of the thumbnail the test compares: all, or all but the two band rows at the bottom.
// Column 0 sits one pixel left of the cell and is clipped, so it is not compared.
inline int mismatches(const Grab& grab, const Placement& at, int firstRowFromBottom,
                      const std::function<unsigned long(int x, int yFromTop)>& expected) {
    int wrong = 0;
    for (int b = firstRowFromBottom; b < 72; ++b)
        for (int x = 1; x < 96; ++x)
            if (grab.at(at.x1 + x, at.y1 + b) != expected(x, 71 - b))
                ++wrong;
    return wrong;
}

inline unsigned long colourPixel(const camsim::Picture& picture, int x, int yFromTop) {
    const auto* p = &picture.thumbnail96.pixels[(static_cast<std::size_t>(yFromTop) * 96 + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

inline unsigned long grayscalePixel(const camsim::Picture& picture, int x, int yFromTop) {
    const Bytes wire = camsim::grayscaleThumbnailBytes(picture.thumbnail96);
    const unsigned char byte = wire[static_cast<std::size_t>(yFromTop) * 48 + x / 2];
    const unsigned long v = ((x % 2 == 0) ? (byte & 0x0F) : (byte >> 4)) * 17u;
    return (v << 16) | (v << 8) | v;
}

inline bool bandIs(const Grab& grab, const Placement& at, unsigned long rgb) {
    for (int b = 0; b < 2; ++b)
        for (int x = 1; x < 96; ++x)
            if (grab.at(at.x1 + x, at.y1 + b) != rgb)
                return false;
    return true;
}

inline constexpr unsigned long red = 0xFF0000, blue = 0x0000FF;

// The "Camera Type" that drives a camsim model.
inline std::string cameraTypeOf(const std::string& model) {
    static const std::map<std::string, std::string> types{
        {"agfa", "0"},    {"epson", "1"}, {"dc25", "2"},   {"dc120", "3"},  {"dc210", "4"},
        {"olympus", "5"}, {"sanyo", "6"}, {"sierra", "7"}, {"toshiba", "8"}};
    return types.at(model);
}

class TransferE2e : public ::testing::Test {
protected:
    explicit TransferE2e(std::string model = "dc210")
        : model(std::move(model)), store(camsim::ImageStore::samples(this->model)),
          pictures(store.card) {
        fs::create_directory("pics");
    }

    // `camsimOptions` are added to the simulator's command line (faults, a transcript).
    transfer::Run run(transfer::Settings settings, const std::vector<std::string>& script,
                      const std::vector<std::string>& camsimOptions = {}) {
        std::vector<std::string> arguments{"--model", model};
        arguments.insert(arguments.end(), camsimOptions.begin(), camsimOptions.end());
        settings.emplace("Camera Type", cameraTypeOf(model));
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

    // The picture saved byte for byte as `savedAs` (the DC25 and the Quill family number their
    // files; their records, and so their files, carry the time of the listing).
    static void expectSavedBytes(const camsim::Picture& picture, const std::string& savedAs) {
        SCOPED_TRACE(savedAs + " from " + picture.fileName());
        EXPECT_TRUE(fileBytes(fs::path("pics") / savedAs) == picture.data);
    }

    // The picture saved byte for byte under its own name, dated as in the camera.
    void expectTransferred(const camsim::Picture& picture) {
        const fs::path file = fs::path("pics") / picture.fileName();
        SCOPED_TRACE(file.string());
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
    std::string model;
    camsim::ImageStore store;
    std::vector<camsim::Picture> pictures; // the card's
};

} // namespace transfertest
