#pragma once

// Helpers for the tests of the application windows: a fresh working directory per test (the
// program keeps "zotra.ini" and "ZOTRA.LOG" in the current directory), running the main message
// loop until a condition holds or a line reaches the log, and reading files back byte for byte.

#include "IRectangle.h"

#include <gtest/gtest.h>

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

// An exit the program asked for while no main loop ran (a main window that closed itself) would
// end the next loop to start, a message box's, at once. A turn of the real main loop takes it, as
// the program's own loop would: what is queued runs, then the loop ends at an exit of its own.
// Only where no box is on its way: an exit ends every loop that runs, a box's too.
void appEndPendingExit();

// Runs the main thread's events until the condition, tested on the main thread between them,
// holds. A wait that runs out (a generous limit) fails, and ASSERT_TRUE(appWaitUntil(...)) shows
// the condition it waited for.
[[nodiscard]] ::testing::AssertionResult appWaitUntil(const std::function<bool()>& condition);

// The complete lines of "ZOTRA.LOG" in the current directory; a last piece without CR LF is a
// line still being written and not yet one of them.
std::vector<std::string> appLogLines();
// How many lines of "ZOTRA.LOG" are exactly `line`.
int appLogCount(const std::string& line);
// Runs the main thread's events until "ZOTRA.LOG" holds `line` at least `count` times. Lines of
// other threads reach the file through the log's writer thread, some time after they are
// written, so a test reads the log only after the line it needs has arrived, and checks that a
// line is absent only after a later line that must be there. A wait that runs out says which
// line it waited for, how often it was there and how the log ended.
[[nodiscard]] ::testing::AssertionResult appWaitForLogLine(const std::string& line, int count = 1);

std::string appReadFile(const std::filesystem::path& path);
void appWriteFile(const std::filesystem::path& path, const std::string& contents);
// The file's lines split at CR LF; a trailing piece without CR LF is returned as a last line.
std::vector<std::string> appCrLfLines(const std::string& contents);

// A window position as "zotra.ini" in the current directory holds it under `application`: the
// integer keys "x1", "y1", "x2", "y2" as left, bottom, right, top.
IRectangle appStoredRectangle(const char* application);
// A rectangle as the program's test report writes it: "left bottom right top".
IRectangle appRectangleFromText(const std::string& text);
