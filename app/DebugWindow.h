#pragma once

// The debug log window: a list of every line written while it is open, each also copied to
// "ZOTRA.LOG", which starts afresh with a header every time the window opens.

#include "CommandHandlerBase.h"
#include "DosTypes.h"
#include "IFrameWindow.h"
#include "IListBox.h"
#include "KeyHandlerBase.h"

#include <memory>
#include <mutex>
#include <string>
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

    // Any thread. The list and the file get the lines in the order they were written; a line
    // from another thread reaches both through the window's own queue, so a writer never waits
    // for the main thread or the disk.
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
    // Moves the queued lines into the list and the file, all of them at once; main thread.
    void drainPendingLines();
    void writeToFile(const std::vector<std::string>& lines);

    class PendingLinesHandler : public IHandler {
    public:
        explicit PendingLinesHandler(DebugWindow& window) : window_(window) {}
        bool dispatchHandlerEvent(IEvent& event) override;

    private:
        DebugWindow& window_;
    };

    std::mutex pendingLock_;
    std::vector<std::string> pendingLines_;
    std::mutex fileLock_;
    PendingLinesHandler pendingHandler_;
};
