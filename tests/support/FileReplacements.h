#pragma once

// Counts how often a file is put in place by a rename (as an atomic save does) while an action
// runs.

#include <filesystem>
#include <functional>
#include <string>

int fileReplacementsDuring(const std::filesystem::path& directory, const std::string& name,
                           const std::function<void()>& action);
