#pragma once

// The program's one main window: the frame titled "ZOTRA for OS/2" with the menu bar, the image
// container and the status area (progress indicator, status line, queue counter button). It owns
// the settings record and the profile, starts the camera connection thread and the start-up
// thread, and is what the camera link sees as MainWindowServices.

#include "CommandHandlerBase.h"
#include "ConnectionSettings.h"
#include "FlyOverTextControl.h"
#include "ICnrCtl.h"
#include "ICnrDrawHandler.h"
#include "ICnrHandler.h"
#include "ICnrMenuHandler.h"
#include "IContainerColumn.h"
#include "ICustomButton.h"
#include "IEntryField.h"
#include "IFlyOverHelpHandler.h"
#include "IFrameWindow.h"
#include "IMenuBar.h"
#include "IMessageBox.h"
#include "IMultiCellCanvas.h"
#include "IProfile.h"
#include "IProgressIndicator.h"
#include "IThread.h"
#include "MainWindowServices.h"
#include "SizeHandlerBase.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class Camera;
class CameraThread;
class DebugWindow;
class OptionsWindow;

inline constexpr const char* profileFileName = "zotra.ini";
inline constexpr const char* mainWindowApplication = "ZOTRA Main Window";

// The camera link asks for the main window's parts by the same names the main window gives its
// members; this layer answers those calls so that the members can keep their names.
class MainWindowServiceNames : public MainWindowServices {
public:
    ConnectionSettings& settings() override { return settingsRecord(); }
    ICnrCtl& container() override { return imageContainer(); }
    ICustomButton& queueButton() override { return queueCounterButton(); }
    IMenuBar& menuBar() override { return frameMenuBar(); }
    IFlyOverHelpHandler& flyOverHelp() override { return statusFlyOverHelp(); }

protected:
    virtual ConnectionSettings& settingsRecord() = 0;
    virtual ICnrCtl& imageContainer() = 0;
    virtual ICustomButton& queueCounterButton() = 0;
    virtual IMenuBar& frameMenuBar() = 0;
    virtual IFlyOverHelpHandler& statusFlyOverHelp() = 0;
};

class MainWindow : public IFrameWindow,
                   public CommandHandlerBase,
                   public SizeHandlerBase,
                   public ICnrHandler,
                   public ICnrDrawHandler,
                   public ICnrMenuHandler,
                   public MainWindowServiceNames {
public:
    MainWindow();
    ~MainWindow() override;

    // Status and debug routing; any thread. An absent text differs from an empty one.
    void log(const std::optional<std::string>& statusText,
             const std::optional<std::string>& debugText = std::nullopt) override;
    // Opens the debug log window when it is closed, closes it when it is open; main thread.
    void toggleDebugWindow();
    bool debugWindowOpen() const override;

    // Moves the progress indicator to done/total in ten ticks; 0 when total is 0.
    void setProgress(unsigned long done, unsigned long total) override;
    void updateMenuItems() override;
    // Disables the items 1050 to 1065 before a connect or disconnect is posted.
    void disableMenuItems();
    void closeByProgram() override;
    IFrameWindow& frame() override { return *this; }

    // The body of the start-up thread.
    void findComPorts();
    // The body of the About thread: shows the About box until the user closes it.
    void showAbout();
    // True once the start-up thread has done its work; the window may then go away safely.
    bool startUpFinished() const { return startUpFinished_.load(); }

    // Members, in the order they are built.
    FlyOverTextControl flyOverText;
    IFlyOverHelpHandler flyOverHelp;
    IMultiCellCanvas clientCanvas;
    IMultiCellCanvas statusCanvas;
    IMenuBar menuBar;
    ICnrCtl container;
    IContainerColumn imageColumn;
    IContainerColumn nameColumn;
    IContainerColumn sizeColumn;
    IContainerColumn dateColumn;
    IContainerColumn timeColumn;
    IProgressIndicator progressIndicator;
    IEntryField statusLine;
    ICustomButton queueButton;
    IProfile profile;
    ConnectionSettings settings;
    // Set by the main thread, cleared by the About thread.
    std::atomic<IMessageBox*> aboutBox{nullptr};
    std::atomic<DebugWindow*> debugWindow{nullptr};
    OptionsWindow* optionsWindow = nullptr;
    CameraThread* cameraThread = nullptr;
    // Moved by the camera thread, read by the main thread when the window is laid out again.
    std::atomic<std::uint32_t> progressTick{0};

    // The event handlers, reachable for the tests that drive them directly.
    bool command(ICommandEvent& event) override;
    bool systemCommand(ICommandEvent& event) override;
    bool sizeChanged(ISizeEvent& event) override;
    bool selectionChanged(ICnrEmphasisEvent& event) override;
    bool viewScrolled(ICnrScrollEvent& event) override;
    bool drawDetailsCell(ICnrDrawItemEvent& event) override;
    bool popUpMenuRequested(ICnrMenuEvent& event) override;

protected:
    ConnectionSettings& settingsRecord() override { return settings; }
    ICnrCtl& imageContainer() override { return container; }
    IFlyOverHelpHandler& statusFlyOverHelp() override { return flyOverHelp; }
    ICustomButton& queueCounterButton() override { return queueButton; }
    IMenuBar& frameMenuBar() override { return menuBar; }

private:
    void buildLayout();
    void restorePosition();
    // The camera connection thread: made and started here, and nowhere else.
    void startCameraThread();
    void deleteCameraThread();
    // Connected only with a camera thread whose camera object is connected.
    bool cameraConnected() const;
    // The current camera object, or null while there is none.
    Camera* cameraObject() const;
    // A connect or disconnect is queued or running: the menus wait for its outcome.
    bool connectionRequestWaiting() const;
    // Posts the request once for each selected record, in container order.
    void postForSelectedRecords(unsigned long request);
    void applyQueueCounterRule();
    void startStartUpThread();

    IThread startUpThread_;
    std::atomic<bool> startUpFinished_{false};
    // Writers of the debug log between reading debugWindow and finishing their line.
    std::atomic<int> debugWriters_{0};
};

void setImageCellOffset(int offset);
