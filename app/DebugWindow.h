#pragma once

// The debug log window: a list of every line written while it is open, each also copied to
// "ZOTRA.LOG", which starts afresh with a header every time the window opens.

#include "CommandHandlerBase.h"
#include "DosTypes.h"
#include "IFrameWindow.h"
#include "IListBox.h"
#include "KeyHandlerBase.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MainWindow;

inline constexpr const char* debugLogFileName = "ZOTRA.LOG";
inline constexpr const char* debugWindowApplication = "Debug Window";

class DebugWindow : public IFrameWindow, public CommandHandlerBase, public KeyHandlerBase {
public:
    // Main thread only. Builds the window, opens "ZOTRA.LOG", writes the header and places the
    // window; does not show it.
    explicit DebugWindow(MainWindow* mainWindow);
    ~DebugWindow() override;

    // Any thread. The list and the file get the lines in the order they were written. A line
    // from another thread reaches the list through the window's own queue and the file through
    // the window's file writer at once, so a writer never waits for the main thread or the disk,
    // and a busy or dying main thread loses no line of the file.
    void writeLine(const std::string& text);

    // Saves the position under "Debug Window", then closes the frame.
    IFrameWindow& close() override;

    MainWindow* mainWindow;
    IListBox listBox;
    HFILE logFile = NULLHANDLE;

protected:
    bool systemCommand(ICommandEvent& event) override;
    bool virtualKeyPressed(IKeyboardEvent& event) override;

private:
    // Moves the queued lines into the list, all of them at once; main thread.
    void drainPendingLines();
    // Writes every line queued for the file, in order, in one write.
    void flushFileLines();
    void fileWriterMain();

    class PendingLinesHandler : public IHandler {
    public:
        explicit PendingLinesHandler(DebugWindow& window) : window_(window) {}
        bool dispatchHandlerEvent(IEvent& event) override;

    private:
        DebugWindow& window_;
    };

    // Both queues are filled under one lock, so the list and the file see one order.
    std::mutex pendingLock_;
    std::vector<std::string> pendingLines_;
    std::vector<std::string> fileLines_;
    std::condition_variable fileLinesWaiting_;
    bool fileWriterStop_ = false;
    // Held while lines go to the disk; the file writer and the main thread take turns.
    std::mutex fileLock_;
    std::thread fileWriter_;
    PendingLinesHandler pendingHandler_;
};
