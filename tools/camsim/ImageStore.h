#pragma once

#include "Bytes.h"

#include <optional>
#include <string>
#include <vector>

namespace camsim {

// One picture as the camera holds it.
struct Picture {
    std::string baseName;  // up to 8 characters, upper case
    std::string extension; // up to 3 characters, upper case
    Bytes data;            // the file's bytes, served unchanged
    std::uint16_t fatDate = 0;
    std::uint16_t fatTime = 0;
    RgbImage thumbnail96; // 96 × 72
    RgbImage thumbnail80; // 80 × 60

    std::string fileName() const { return baseName + "." + extension; }
};

struct DateTime {
    int year, month, day, hour, minute, second;
};

std::uint16_t fatDate(const DateTime& when);
std::uint16_t fatTime(const DateTime& when);

// The pictures on the memory card and in internal memory, in the order the camera lists them.
class ImageStore {
public:
    std::vector<Picture> card;
    std::vector<Picture> memory;

    // JPEG (.jpg, .jpeg) and .KDC files from `directory`, in name order. Subfolders "card" and
    // "memory", when either exists, are the two stores; otherwise every file is on the card.
    // Throws std::runtime_error when the folder cannot be read.
    static ImageStore fromDirectory(const std::string& directory);
    // A few generated pictures for `model` ("dc210", "dc120", "dc25", or a Quill family name).
    static ImageStore samples(const std::string& model);

    // The card or memory picture whose 8.3 name matches `fileName` (blanks around either part
    // ignored, case ignored), or nullptr.
    const Picture* find(const std::vector<Picture>& pictures, const std::string& fileName) const;
    bool remove(std::vector<Picture>& pictures, const std::string& fileName);
};

// Builds a picture from a JPEG or .KDC file's bytes: thumbnails from its pixels (grey when they
// cannot be decoded).
Picture makePicture(std::string baseName, std::string extension, Bytes data, const DateTime& when);

} // namespace camsim
