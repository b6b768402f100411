#pragma once

#include "Bytes.h"
#include "ImageStore.h"

#include <string>
#include <vector>

namespace camsim {

struct SamplePicture {
    std::string baseName;
    std::string extension;
    Bytes data;
    DateTime when;
    bool inMemory;
};

// 640 × 480 test card number `number` (1 to 5): a distinct pattern with the number drawn large.
RgbImage samplePixels(int number);

// The generated store for a model, so camsim runs on a machine with no pictures.
std::vector<SamplePicture> samplePictures(const std::string& model);

} // namespace camsim
