#pragma once

// What the driver tests do around a driver: a fresh folder per test case, picture bytes, whole
// files in and out, the container's records and the pixels of a record's thumbnail.

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "ConnectionSettings.h"
#include "FakeMainWindow.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"

namespace drivertest {

// An empty folder of its own for the running test case; the caller removes it.
inline std::filesystem::path freshTestFolder(const std::string& prefix) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (prefix + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Bytes whose position shows: a misplaced or lost byte changes the file.
inline std::vector<unsigned char> pattern(std::size_t count, unsigned seed = 0) {
    std::vector<unsigned char> data(count);
    for (std::size_t i = 0; i < count; ++i)
        data[i] = static_cast<unsigned char>(i * 7 + i / 251 + seed);
    return data;
}

inline std::vector<unsigned char> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs `operation` with files limited to `bytes`, which stands in for a disk that fills: a write
// past the limit stops short with an error instead of ending the process.
template <class Operation> auto withFileSizeLimit(rlim_t bytes, Operation operation) {
    rlimit saved{};
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto result = operation();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    return result;
}

// Transfer directories in which no file can be made, each with the code DosOpen gives there:
// one that is missing, and one that is read-only (root writes where the permission bits forbid
// it, so root gets sysfs, which refuses new files to everyone). Made inside `folder`.
inline std::vector<std::pair<std::string, unsigned long>>
unwritableDirectories(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "locked");
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string readOnly = ::geteuid() == 0 ? "/sys/" : (folder / "locked").string() + "/";
    return {{(folder / "missing").string() + "/", 3}, {readOnly, 5}};
}

// A transfer into each unwritable directory, with overwriting off and on: every one must fail,
// say that the file could not be made (with the system's code in the debug log) and leave no
// file. `transfer` runs the driver's transfer and returns its result.
template <class Transfer>
void expectNoImageFileCanBeMade(FakeMainWindow& window, const std::filesystem::path& folder,
                                const std::string& fileName, Transfer transfer) {
    const auto directories = unwritableDirectories(folder);
    for (int overwrite : {0, 1}) {
        window.settings().overwriteDuplicates = overwrite;
        for (const auto& [directory, rc] : directories) {
            SCOPED_TRACE(directory + " overwrite " + std::to_string(overwrite));
            window.clearRecords();
            window.settings().directory = directory;
            EXPECT_FALSE(transfer());
            EXPECT_EQ(window.statusTexts().back(), "Unable to create the image file.");
            EXPECT_TRUE(window.hasLine("...ERROR: DosOpen() returned rc==" + std::to_string(rc)));
            EXPECT_FALSE(std::filesystem::exists(directory + fileName));
        }
    }
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_all);
}

// The container's records in its order.
inline std::vector<ImageRecord*> records(FakeMainWindow& window) {
    std::vector<ImageRecord*> out;
    ICnrCtl::ObjectCursor cursor(window.container());
    for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext())
        out.push_back(dynamic_cast<ImageRecord*>(cursor.current()));
    return out;
}

// The bitmap the record draws, as it is now (bottom-up rows of blue, green, red).
inline std::vector<unsigned char> thumbnailCopy(const ImageRecord& record) {
    std::lock_guard<std::mutex> hold(record.thumbnailLock);
    const unsigned char* bits = record.thumbnailBits();
    return std::vector<unsigned char>(bits, bits + thumbnailBytes);
}

// A thumbnail pixel counted from the top left as drawn, in blue-green-red order as stored.
inline std::vector<unsigned char> pixelBgr(const ImageRecord& record, int x, int yFromTop) {
    const std::size_t at =
        static_cast<std::size_t>((thumbnailHeight - 1 - yFromTop) * thumbnailRowBytes + 3 * x);
    std::lock_guard<std::mutex> hold(record.thumbnailLock);
    const unsigned char* bits = record.thumbnailBits();
    return {bits[at], bits[at + 1], bits[at + 2]};
}

// The same pixel in red-green-blue order.
inline std::vector<unsigned char> pixelRgb(const ImageRecord& record, int x, int yFromTop) {
    const std::vector<unsigned char> bgr = pixelBgr(record, x, yFromTop);
    return {bgr[2], bgr[1], bgr[0]};
}

} // namespace drivertest
