#pragma once

// What the camera link may use of the program's main window. The main window (app/) implements
// it; the camera link sees only this, so camera/ never depends on the application windows.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class ConnectionSettings;
class ICnrCtl;
class ICustomButton;
class IMenuBar;
class IFrameWindow;
class IFlyOverHelpHandler;

class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;

    // The settings record; read directly by the camera thread.
    virtual ConnectionSettings& settings() = 0;
    // The image container that holds the ImageRecord objects.
    virtual ICnrCtl& container() = 0;
    // The queue counter button; its text is the queue count in decimal.
    virtual ICustomButton& queueButton() = 0;
    // The menu bar; the camera link updates the Purge item 1065 through it.
    virtual IMenuBar& menuBar() = 0;
    // The fly-over help of the status area; the queue counter button's text changes while
    // requests wait.
    virtual IFlyOverHelpHandler& flyOverHelp() = 0;
    // The frame that owns every message box the camera thread raises.
    virtual IFrameWindow& frame() = 0;

    // True while the debug log window is open. Read without the critical section: log() tests
    // again itself, so a stale answer only costs building a text that is then dropped.
    virtual bool debugWindowOpen() const = 0;

    // Status and debug routing. An absent text differs from an empty one: an empty status text
    // clears the status line.
    virtual void log(const std::optional<std::string>& statusText,
                     const std::optional<std::string>& debugText = std::nullopt) = 0;
    // Moves the progress indicator to done/total in ten ticks; 0 when total is 0.
    virtual void setProgress(unsigned long done, unsigned long total) = 0;
    // Enables the menu items that apply to the current connection, selection and camera type.
    virtual void updateMenuItems() = 0;
    // A close that the program asks for itself: no question, nothing saved.
    virtual void closeByProgram() = 0;
};

// The program's one main window, recorded by its constructor and cleared first thing in its
// destructor. The camera thread may outlive the main window at program end: it tests this before
// it reports, so a camera object closed after the window has gone stays silent.
extern std::atomic<MainWindowServices*> theMainWindow;
// The vertical offset used to repaint a thumbnail cell: the container's character-cell height
// less 2, recorded by the main window at start.
extern std::int32_t imageCellOffset;
