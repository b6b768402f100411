#pragma once

#include "Faults.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace camsim {

struct Options {
    std::string model; // "dc210", "dc120", "dc25", or a Quill family camera (isQuillModel)
    std::string imagesDir;
    std::string linkPath;
    std::string tracePath;
    bool pace = false;
    bool checkLine = false;
    Faults faults;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name; throws UsageError with a one-line reason.
Options parseOptions(const std::vector<std::string>& arguments);

extern const std::string usageText;

} // namespace camsim
