#pragma once

// What the driver tests do around a driver: a fresh folder per test case, picture bytes, whole
// files in and out, the container's records and the pixels of a record's thumbnail.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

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
