#pragma once

// Watches one name in a directory while an action runs: how often a file is put in place under
// it by a rename (as an atomic save does), and how often it is made or written in place.

#include <filesystem>
#include <functional>
#include <string>

struct FileNameEvents {
    int putInPlace = 0;
    // Created, written or cut under the name itself; a file only opened is not counted.
    int writtenInPlace = 0;
};

// Identical events in a row are merged into one, so counts above 1 are a lower bound unless
// something else happens in the directory in between.
FileNameEvents fileNameEventsDuring(const std::filesystem::path& directory, const std::string& name,
                                    const std::function<void()>& action);

int fileReplacementsDuring(const std::filesystem::path& directory, const std::string& name,
                           const std::function<void()>& action);
