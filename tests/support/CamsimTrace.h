#pragma once

// Reading the transcript camsim writes with --trace.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace camsimtrace {

// The bytes the host sent, as the transcript writes them, its bursts joined.
inline std::string hostBytes(const std::filesystem::path& trace) {
    std::ifstream in(trace);
    std::string line, bytes;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string seconds, direction, rest;
        fields >> seconds >> direction;
        std::getline(fields, rest);
        if (direction == "host")
            bytes += rest;
    }
    return bytes;
}

} // namespace camsimtrace
