#include "AppTestSupport.h"

#include "IApplication.h"
#include "IProfile.h"
#include "ITestSupport.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

namespace {

constexpr auto waitLimit = std::chrono::seconds(60);

// Runs events until the condition holds or the limit has passed; the condition's last value.
// Nothing runs after it holds, so the test finds things as they were then.
bool runEventsUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + waitLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        // A few passes, each waiting for the next event or a short tick, between clock checks.
        if (ITestSupport::processEventsUntil(condition, 5))
            return true;
    }
    return condition();
}

} // namespace

void appEndPendingExit() {
    ITestSupport::processEvents();
    IApplication::current().exit(0);
    IApplication::current().run();
}

::testing::AssertionResult appWaitUntil(const std::function<bool()>& condition) {
    if (runEventsUntil(condition))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "did not hold within " << waitLimit.count() << " s of running events";
}

std::vector<std::string> appLogLines() {
    std::string contents = appReadFile("ZOTRA.LOG");
    const std::size_t end = contents.rfind("\r\n");
    contents.resize(end == std::string::npos ? 0 : end + 2);
    return appCrLfLines(contents);
}

int appLogCount(const std::string& line) {
    const std::vector<std::string> lines = appLogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

::testing::AssertionResult appWaitForLogLine(const std::string& line, int count) {
    if (runEventsUntil([&] { return appLogCount(line) >= count; }))
        return ::testing::AssertionSuccess();
    const std::vector<std::string> lines = appLogLines();
    auto failure = ::testing::AssertionFailure();
    failure << "\"ZOTRA.LOG\" held \"" << line << "\" "
            << std::count(lines.begin(), lines.end(), line) << " times, not " << count << ", after "
            << waitLimit.count() << " s; its last lines:";
    const std::size_t shown = std::min<std::size_t>(lines.size(), 12);
    // A byte dump runs to thousands of characters; its start says enough.
    for (std::size_t i = lines.size() - shown; i < lines.size(); ++i)
        failure << "\n    " << lines[i].substr(0, 160) << (lines[i].size() > 160 ? "..." : "");
    return failure;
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
