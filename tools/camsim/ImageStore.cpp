/*
 * Builds the two picture lists a simulated camera serves, from a folder on disk or from generated
 * samples. Both routes end in makePicture, which packs the time stamp and decodes once for both
 * thumbnails. Folder files are first filtered, sorted and given unique upper-case names, and later
 * lookups and deletions rely on that form, normalizing only the name they are asked for.
 */
#include "ImageStore.h"

#include "Jpeg.h"
#include "Kdc.h"
#include "Samples.h"
#include "Thumbnails.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace camsim {

namespace fs = std::filesystem;

// Seven bits of years since 1980, four of month, five of day: 17 May 1998 gives 18<<9 | 5<<5 | 17
// = 0x24B1. A year outside 1980 to 2107 does not fit, so callers must pass one in range.
std::uint16_t fatDate(const DateTime& when) {
    return static_cast<std::uint16_t>(((when.year - 1980) << 9) | (when.month << 5) | when.day);
}

// Seconds are stored in units of two, so an odd one is rounded down: 13:45:31 gives 13<<11 | 45<<5
// | 15 = 0x6DAF.
std::uint16_t fatTime(const DateTime& when) {
    return static_cast<std::uint16_t>((when.hour << 11) | (when.minute << 5) | (when.second / 2));
}

Picture makePicture(std::string baseName, std::string extension, Bytes data, const DateTime& when) {
    Picture picture;
    picture.baseName = std::move(baseName);
    picture.extension = std::move(extension);
    picture.fatDate = fatDate(when);
    picture.fatTime = fatTime(when);
    // The extension must be exactly "KDC" for the wrapper to be taken off. A wrapper of another
    // kind comes back empty, which decodeJpeg answers with nullopt. 96 is the wider thumbnail's
    // width, so one decode serves both.
    auto pixels = decodeJpeg(picture.extension == "KDC" ? jpegFromKdc(data) : data, 96);
    if (!pixels)
        std::cerr << "camsim: cannot decode " << picture.fileName()
                  << "; its thumbnails are grey\n";
    // A failed decode passes on a 0 × 0 image instead of dropping the picture, so the file is
    // still listed and served.
    RgbImage source = pixels ? *pixels : RgbImage{};
    picture.thumbnail96 = scaleImage(source, 96, 72);
    picture.thumbnail80 = scaleImage(source, 80, 60);
    picture.data = std::move(data);
    return picture;
}

namespace {

std::string trimmedUpper(const std::string& text) {
    auto begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    auto end = text.find_last_not_of(' ');
    std::string out = text.substr(begin, end - begin + 1);
    for (auto& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Splits at the last dot, and a name without one matches nothing. Only `fileName` is normalized,
// so "pict01  .jpg" finds PICT01.JPG only because stored names are already trimmed upper case.
bool sameFileName(const Picture& picture, const std::string& fileName) {
    auto dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    return trimmedUpper(fileName.substr(0, dot)) == picture.baseName &&
           trimmedUpper(fileName.substr(dot + 1)) == picture.extension;
}

DateTime modificationTime(const fs::path& path) {
    auto written = fs::last_write_time(path);
    auto system = std::chrono::file_clock::to_sys(written);
    std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
    std::tm local{};
    localtime_r(&t, &local);
    // The fields are local time; tm counts years from 1900 and months from 0.
    DateTime when{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
    // The FAT encoding covers 1980 to 2107.
    if (when.year < 1980)
        when = {1980, 1, 1, 0, 0, 0};
    if (when.year > 2107)
        when = {2107, 12, 31, 23, 59, 58};
    return when;
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Camera names are 8.3 and unique within a store; a file name that does not fit gets a
// numbered one.
std::vector<Picture> loadFolder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::string ext = trimmedUpper(entry.path().extension().string());
        if (ext == ".JPG" || ext == ".JPEG" || ext == ".KDC")
            files.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting keeps the listing and the numbered names
    // below the same from run to run.
    std::sort(files.begin(), files.end());
    std::vector<Picture> pictures;
    std::set<std::string> taken;
    for (const auto& file : files) {
        // .jpg and .jpeg both become JPG, so cat.jpg and cat.jpeg collide and the second gets a
        // number. CAT.JPG and CAT.KDC can coexist, as `taken` holds full names.
        std::string ext = trimmedUpper(file.extension().string()) == ".KDC" ? "KDC" : "JPG";
        std::string base;
        for (char c : trimmedUpper(file.stem().string()))
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')
                base += c;
        // Numbering starts at the file's place in the list: a third file named holiday-beach.jpg
        // becomes PICT0003, or PICT0004 if that is taken.
        if (base.empty() || base.size() > 8 || taken.count(base + "." + ext)) {
            int n = static_cast<int>(pictures.size()) + 1;
            do {
                base = "PICT" +
                       std::string(4 - std::min<size_t>(4, std::to_string(n).size()), '0') +
                       std::to_string(n);
                ++n;
            } while (taken.count(base + "." + ext));
        }
        taken.insert(base + "." + ext);
        pictures.push_back(makePicture(base, ext, readFile(file), modificationTime(file)));
    }
    return pictures;
}

} // namespace

ImageStore ImageStore::fromDirectory(const std::string& directory) {
    fs::path root(directory);
    std::error_code error;
    // The error_code overload returns false for a missing path instead of throwing, so that case
    // gets the same message.
    if (!fs::is_directory(root, error))
        throw std::runtime_error("not a folder: " + directory);
    ImageStore store;
    // Once either subfolder exists, pictures lying directly in the root are ignored and an absent
    // store stays empty.
    if (fs::is_directory(root / "card") || fs::is_directory(root / "memory")) {
        if (fs::is_directory(root / "card"))
            store.card = loadFolder(root / "card");
        if (fs::is_directory(root / "memory"))
            store.memory = loadFolder(root / "memory");
    } else {
        store.card = loadFolder(root);
    }
    return store;
}

// Sample names skip loadFolder's clean-up, so they must arrive in upper case and unique for find
// and remove to work.
ImageStore ImageStore::samples(const std::string& model) {
    ImageStore store;
    for (const auto& sample : samplePictures(model)) {
        Picture picture = makePicture(sample.baseName, sample.extension, sample.data, sample.when);
        (sample.inMemory ? store.memory : store.card).push_back(std::move(picture));
    }
    return store;
}

// Searches the list passed in, not both stores. The pointer refers into that vector and goes stale
// when pictures are added or removed.
const Picture* ImageStore::find(const std::vector<Picture>& pictures,
                                const std::string& fileName) const {
    for (const auto& picture : pictures)
        if (sameFileName(picture, fileName))
            return &picture;
    return nullptr;
}

// Erases the first match only and moves later pictures up one place, so positions and pointers
// from there on change.
bool ImageStore::remove(std::vector<Picture>& pictures, const std::string& fileName) {
    auto it = std::find_if(pictures.begin(), pictures.end(),
                           [&](const Picture& p) { return sameFileName(p, fileName); });
    if (it == pictures.end())
        return false;
    pictures.erase(it);
    return true;
}

} // namespace camsim
