#pragma once

// Helpers for the tests of the application windows: a fresh working directory per test (the
// program keeps "zotra.ini" and "ZOTRA.LOG" in the current directory), running the main message
// loop until a condition holds, and reading files back byte for byte.

#include "IRectangle.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class AppWorkingDirectory {
public:
    AppWorkingDirectory();
    ~AppWorkingDirectory();
    AppWorkingDirectory(const AppWorkingDirectory&) = delete;
    AppWorkingDirectory& operator=(const AppWorkingDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// Runs the main thread's message loop until the condition (tested on another thread, so it may
// query windows) holds; false when it did not hold within a generous limit.
bool appRunMainLoopUntil(const std::function<bool()>& condition);

std::string appReadFile(const std::filesystem::path& path);
void appWriteFile(const std::filesystem::path& path, const std::string& contents);
// The file's lines split at CR LF; a trailing piece without CR LF is returned as a last line.
std::vector<std::string> appCrLfLines(const std::string& contents);

// A window position as "zotra.ini" in the current directory holds it under `application`: the
// integer keys "x1", "y1", "x2", "y2" as left, bottom, right, top.
IRectangle appStoredRectangle(const char* application);
// A rectangle as the program's test report writes it: "left bottom right top".
IRectangle appRectangleFromText(const std::string& text);
