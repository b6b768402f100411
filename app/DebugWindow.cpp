#include "DebugWindow.h"

#include "DosFiles.h"
#include "ICurrentThread.h"
#include "IconResource.h"
#include "MainWindow.h"
#include "MenuIds.h"
#include "ProductInfo.h"
#include "WindowPlacement.h"

#include <algorithm>

namespace {

constexpr unsigned long debugFrameId = 1100;
constexpr unsigned long debugListBoxId = 1101;
// A private event that tells the window on the main thread to take lines written elsewhere.
constexpr unsigned long pendingLinesEvent = 0x1F00;

} // namespace

DebugWindow::DebugWindow(MainWindow* mainWindow)
    : IFrameWindow(debugFrameId, IWindow::desktopWindow(), mainWindow, IRectangle(),
                   IFrameWindow::defaultStyle(), std::string(productName) + " - Debug Log"),
      mainWindow(mainWindow),
      listBox(debugListBoxId, this, this, IRectangle(), IListBox::defaultStyle()),
      pendingHandler_(*this) {
    setIcon(programIconId);
    setDeleteObjectOnDestroy(true);
    setDestroyWindowOnDelete(true);
    KeyHandlerBase::handleEventsFor(this);
    CommandHandlerBase::handleEventsFor(this);
    pendingHandler_.handleEventsFor(this);

    ULONG action = 0;
    HFILE file = NULLHANDLE;
    if (DosOpen(debugLogFileName, &file, &action, 0, FILE_NORMAL,
                OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                OPEN_FLAGS_WRITE_THROUGH | OPEN_FLAGS_FAIL_ON_ERROR | OPEN_FLAGS_NO_CACHE |
                    OPEN_FLAGS_SEQUENTIAL | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY,
                nullptr) == NO_ERROR)
        logFile = file;
    else
        logFile = NULLHANDLE;

    listBox.setBackgroundColor(backgroundColor());

    writeLine(std::string(productName) + ", v" + versionText + " (" + releaseDate + ")");
    writeLine("");
    if (logFile != NULLHANDLE)
        writeLine(std::string("Debug information is logged to \"") + debugLogFileName + "\"");
    else
        writeLine(std::string("WARNING: could not open the debug file \"") + debugLogFileName +
                  "\"");
    writeLine("Debug log:");
    writeLine("");

    setClient(&listBox);

    IProfile& profile = mainWindow->profile;
    if (profile.containsApplication(debugWindowApplication)) {
        moveSizeTo(onScreens(storedFrameRect(profile, debugWindowApplication), minimumSize()));
    } else {
        sizeTo(ISize(200, 200));
    }
    // Lines of the other threads go to the disk from here, never from their writers. Started
    // last: a position that cannot be read ends the construction with no thread to stop.
    if (logFile != NULLHANDLE)
        fileWriter_ = std::thread([this] { fileWriterMain(); });
}

DebugWindow::~DebugWindow() {
    pendingHandler_.stopHandlingEventsFor(this);
    CommandHandlerBase::stopHandlingEventsFor(this);
    KeyHandlerBase::stopHandlingEventsFor(this);
    // Lines still queued go to the file, as they would have before the window went.
    if (fileWriter_.joinable()) {
        {
            std::lock_guard<std::mutex> guard(pendingLock_);
            fileWriterStop_ = true;
        }
        fileLinesWaiting_.notify_one();
        fileWriter_.join();
    }
    flushFileLines();
    std::lock_guard<std::mutex> guard(fileLock_);
    if (logFile != NULLHANDLE)
        DosClose(logFile);
    logFile = NULLHANDLE;
}

void DebugWindow::writeLine(const std::string& text) {
    const bool mainThread = ICurrentThread::isMainThread();
    bool wasEmpty = false;
    {
        std::lock_guard<std::mutex> guard(pendingLock_);
        wasEmpty = pendingLines_.empty();
        pendingLines_.push_back(text);
        if (logFile != NULLHANDLE)
            fileLines_.push_back(text);
    }
    if (mainThread) {
        // The main thread writes its own lines (and any queued before them) itself, so what it
        // logs is in the file when the call returns.
        flushFileLines();
        drainPendingLines();
        return;
    }
    fileLinesWaiting_.notify_one();
    // A byte dump per packet would cost a list append each; queued, a burst of lines costs one
    // per turn of the main thread's event loop.
    if (wasEmpty)
        postEvent(pendingLinesEvent);
}

void DebugWindow::drainPendingLines() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> guard(pendingLock_);
        lines.swap(pendingLines_);
    }
    if (!lines.empty())
        listBox.addAsLast(lines);
}

void DebugWindow::flushFileLines() {
    std::lock_guard<std::mutex> fileGuard(fileLock_);
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> guard(pendingLock_);
        lines.swap(fileLines_);
    }
    if (logFile == NULLHANDLE || lines.empty())
        return;
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string block;
    block.reserve(size);
    for (const auto& line : lines) {
        block += line;
        block += "\r\n";
    }
    ULONG written = 0;
    DosWrite(logFile, block.data(), static_cast<ULONG>(block.size()), &written);
}

void DebugWindow::fileWriterMain() {
    std::unique_lock<std::mutex> lock(pendingLock_);
    while (true) {
        fileLinesWaiting_.wait(lock, [&] { return fileWriterStop_ || !fileLines_.empty(); });
        if (fileLines_.empty() && fileWriterStop_)
            return;
        lock.unlock();
        flushFileLines();
        lock.lock();
    }
}

bool DebugWindow::PendingLinesHandler::dispatchHandlerEvent(IEvent& event) {
    if (event.eventId() != pendingLinesEvent)
        return false;
    window_.drainPendingLines();
    return true;
}

IFrameWindow& DebugWindow::close() {
    storeFrameRect(mainWindow->profile, debugWindowApplication, *this);
    return IFrameWindow::close();
}

bool DebugWindow::systemCommand(ICommandEvent& event) {
    if (event.commandId() != SC_CLOSE)
        return false;
    mainWindow->postEvent(IEvent::command, debugWindowItem, 0ul);
    return true;
}

bool DebugWindow::virtualKeyPressed(IKeyboardEvent& event) {
    switch (event.virtualKey()) {
    case IKeyboardEvent::esc:
        writeLine("(clearing debug log window)");
        drainPendingLines();
        listBox.removeAll();
        return true;
    case IKeyboardEvent::tab:
    case IKeyboardEvent::backTab:
        mainWindow->setFocus();
        return true;
    default:
        return false;
    }
}
