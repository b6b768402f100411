/*
 * Lets a window test run in a throwaway current directory, drive the main message loop from the
 * test's own thread, and check the files left behind. The profile is opened by a relative name, so
 * the stored rectangle comes from whichever directory is current at the time of the call. While
 * the loop runs, a second thread polls the test's condition and ends the loop through the
 * application object; two atomic flags carry the outcome between the threads.
 */
#include "AppTestSupport.h"

#include "IApplication.h"
#include "ICurrentThread.h"
#include "IProfile.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <stdlib.h>

// The old directory is saved in the initializer, before the change. The current directory belongs
// to the whole process, so objects of this type must be nested, not interleaved.
AppWorkingDirectory::AppWorkingDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zotra-app-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

// Moves out of the directory before deleting it. The error_code form of remove_all reports failure
// without throwing, which a destructor must not do.
AppWorkingDirectory::~AppWorkingDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool appRunMainLoopUntil(const std::function<bool()>& condition) {
    std::atomic<bool> held{false};
    std::atomic<bool> loopEnded{false};
    std::thread watcher([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) {
                held = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // An exit that comes before the loop has started would be lost, so ask until it ends.
        while (!loopEnded) {
            IApplication::current().exit(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    IApplication::current().run();
    // Must be set before the join: the watcher keeps asking for an exit until it sees this flag,
    // so the join would otherwise never return. If the loop ends early for another reason, the
    // join still waits until the condition holds or the 30 seconds are over.
    loopEnded = true;
    watcher.join();
    return held;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string appReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void appWriteFile(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

// "a\r\n\r\nb" gives "a", "" and "b", while "a\r\n" gives just "a". A lone CR or LF stays inside
// its line.
std::vector<std::string> appCrLfLines(const std::string& contents) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(contents.substr(start));
            break;
        }
        lines.push_back(contents.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

IRectangle appStoredRectangle(const char* application) {
    IProfile profile("zotra.ini");
    return IRectangle(
        profile.integerWithKey("x1", application), profile.integerWithKey("y1", application),
        profile.integerWithKey("x2", application), profile.integerWithKey("y2", application));
}

// Numbers that are missing or unreadable come out as 0: "10 20 x" gives left 10, bottom 20, right
// 0, top 0.
IRectangle appRectangleFromText(const std::string& text) {
    std::istringstream in(text);
    long left = 0, bottom = 0, right = 0, top = 0;
    in >> left >> bottom >> right >> top;
    return IRectangle(left, bottom, right, top);
}
