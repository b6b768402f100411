#include "FakeMainWindow.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <unistd.h>

#include "ConnectionSettings.h"
#include "FlyOverTextControl.h"
#include "ICnrCtl.h"
#include "ICustomButton.h"
#include "IFlyOverHelpHandler.h"
#include "IFrameWindow.h"
#include "IMenuBar.h"
#include "IProfile.h"

namespace {

// The process id separates test programs running at once, and the counter separates windows within
// one program. Removing the directory first clears what an earlier process with the same id may
// have left.
std::filesystem::path scratchProfile() {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("zotra-fake-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

// Members are built in the order written, and that order matters: the directory must exist before
// the profile names a file in it, the settings need the profile, and the controls need the frame.
struct FakeMainWindow::Parts {
    std::filesystem::path dir = scratchProfile();
    IProfile profile{(dir / "zotra.ini").string().c_str()};
    ConnectionSettings settings{profile};
    IFrameWindow frame{"ZOTRA test window"};
    ICnrCtl container{1100, &frame, &frame};
    ICustomButton queueButton{1102, &frame, &frame};
    IMenuBar menuBar{&frame};
    FlyOverTextControl flyOverText{0, &frame};
    IFlyOverHelpHandler flyOverHelp{&flyOverText, 1, 1};

    ~Parts() {
        // The overload with an error code keeps a failed removal from throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

FakeMainWindow::FakeMainWindow() : parts(std::make_unique<Parts>()) {
    parts->queueButton.setText("0");
    // Registration comes last, so the global pointer is set only once all parts exist.
    theMainWindow = this;
}

FakeMainWindow::~FakeMainWindow() {
    // If another window has registered itself since, its registration is left in place.
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

IFlyOverHelpHandler& FakeMainWindow::flyOverHelp() {
    return parts->flyOverHelp;
}

ConnectionSettings& FakeMainWindow::settings() {
    return parts->settings;
}
ICnrCtl& FakeMainWindow::container() {
    return parts->container;
}
ICustomButton& FakeMainWindow::queueButton() {
    return parts->queueButton;
}
IMenuBar& FakeMainWindow::menuBar() {
    return parts->menuBar;
}
IFrameWindow& FakeMainWindow::frame() {
    return parts->frame;
}

bool FakeMainWindow::debugWindowOpen() const {
    std::lock_guard<std::mutex> hold(lock);
    return debugOpen;
}

void FakeMainWindow::log(const std::optional<std::string>& statusText,
                         const std::optional<std::string>& debugText) {
    std::lock_guard<std::mutex> hold(lock);
    // Debug lines are kept only while the debug window counts as open, and a status text is listed
    // there ahead of the debug text of the same call.
    if (debugOpen) {
        if (statusText)
            lines.push_back(*statusText);
        if (debugText)
            lines.push_back(*debugText);
    }
    // Status texts are recorded whether or not the debug window is open.
    if (statusText)
        statuses.push_back(*statusText);
}

void FakeMainWindow::setProgress(unsigned long done, unsigned long total) {
    std::lock_guard<std::mutex> hold(lock);
    progress.emplace_back(done, total);
}

void FakeMainWindow::updateMenuItems() {}

void FakeMainWindow::closeByProgram() {}

void FakeMainWindow::setDebugWindowOpen(bool open) {
    std::lock_guard<std::mutex> hold(lock);
    debugOpen = open;
}

std::vector<std::string> FakeMainWindow::debugLines() const {
    std::lock_guard<std::mutex> hold(lock);
    return lines;
}

std::vector<std::string> FakeMainWindow::statusTexts() const {
    std::lock_guard<std::mutex> hold(lock);
    return statuses;
}

std::vector<std::pair<unsigned long, unsigned long>> FakeMainWindow::progressCalls() const {
    std::lock_guard<std::mutex> hold(lock);
    return progress;
}

int FakeMainWindow::countLines(const std::string& text) const {
    std::lock_guard<std::mutex> hold(lock);
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

int FakeMainWindow::countLinesStartingWith(const std::string& prefix) const {
    std::lock_guard<std::mutex> hold(lock);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        // A line shorter than the prefix compares unequal, and an empty prefix matches every line.
        return l.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Empties the three lists but leaves the debug window open or closed as it was.
void FakeMainWindow::clearRecords() {
    std::lock_guard<std::mutex> hold(lock);
    lines.clear();
    statuses.clear();
    progress.clear();
}
