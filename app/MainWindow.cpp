#include "MainWindow.h"

#include "AppTestHook.h"
#include "Camera.h"
#include "CameraThread.h"
#include "DebugWindow.h"
#include "DosSystem.h"
#include "ICurrentThread.h"
#include "IFont.h"
#include "IThread.h"
#include "IconResource.h"
#include "ImageRecord.h"
#include "MenuIds.h"
#include "MenuResources.h"
#include "ProductInfo.h"
#include "ProgramResources.h"
#include "WindowPlacement.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr unsigned long clientCanvasId = 1001;
constexpr unsigned long statusCanvasId = 1002;
constexpr unsigned long progressIndicatorId = 1003;
constexpr unsigned long containerId = 1004;
constexpr unsigned long statusLineId = 1005;
constexpr unsigned long queueButtonId = 1006;

// The resources must be known before the frame takes its menu bar and keys from them, and the
// frame is the first thing built.
std::string registeredTitle() {
    registerProgramResources();
    return productName;
}

// The cast is unchecked here and in the three functions below, so every object in the container
// has to be an ImageRecord.
std::string fileNameOf(const ICnrObj& object) {
    return static_cast<const ImageRecord&>(object).fileName;
}
std::string sizeTextOf(const ICnrObj& object) {
    return static_cast<const ImageRecord&>(object).sizeText;
}
std::string dateTextOf(const ICnrObj& object) {
    return static_cast<const ImageRecord&>(object).dateText;
}
std::string timeTextOf(const ICnrObj& object) {
    return static_cast<const ImageRecord&>(object).timeText;
}

IContainerColumn::DataStyle timeDataStyle() {
    return IContainerColumn::defaultDataStyle() & ~IContainerColumn::verticalSeparator;
}

ICnrCtl::Style containerStyle() {
    return IWindow::visible | IControl::tabStop | IControl::group | ICnrCtl::autoPosition |
           ICnrCtl::multipleSelection;
}

ICnrCtl::Attribute containerAttributes() {
    return (ICnrCtl::defaultAttribute() | ICnrCtl::detailsView | ICnrCtl::showDetailsViewTitles) &
           ~ICnrCtl::iconView;
}

} // namespace

void setImageCellOffset(int offset) {
    imageCellOffset = offset;
}

MainWindow::MainWindow()
    : IFrameWindow(registeredTitle(), mainMenuResourceId,
                   IFrameWindow::defaultStyle() | IFrameWindow::minimizedIcon |
                       IFrameWindow::accelerator | IFrameWindow::menuBar | IFrameWindow::animated),
      flyOverText(0, this), flyOverHelp(&flyOverText, 1, 1),
      clientCanvas(clientCanvasId, this, this, IRectangle(), IMultiCellCanvas::defaultStyle()),
      statusCanvas(statusCanvasId, this, this, IRectangle(), IMultiCellCanvas::defaultStyle()),
      menuBar(this), container(containerId, &clientCanvas, &clientCanvas, IRectangle(),
                               containerStyle(), containerAttributes()),
      imageColumn(), nameColumn(fileNameOf), sizeColumn(sizeTextOf), dateColumn(dateTextOf),
      timeColumn(timeTextOf, IContainerColumn::defaultHeadingStyle(), timeDataStyle()),
      progressIndicator(progressIndicatorId, &statusCanvas, &statusCanvas, IRectangle(), 10, 0, 10,
                        0),
      statusLine(statusLineId, &statusCanvas, &statusCanvas, IRectangle(),
                 IWindow::visible | IEntryField::readOnly | IEntryField::margin |
                     IEntryField::autoScroll),
      queueButton(queueButtonId, &statusCanvas, &statusCanvas, IRectangle(),
                  IWindow::visible | IButton::noPointerFocus),
      profile(profileFileName), settings(profile) {
    setDeleteObjectOnDestroy(true);
    setDestroyWindowOnDelete(true);
    theMainWindow = this;
    setIcon(programIconId);

    buildLayout();

    // Attached after buildLayout(), so events raised while the controls are set up do not reach
    // these handlers. The destructor detaches the same ones; an addition here needs its
    // counterpart there.
    SizeHandlerBase::handleEventsFor(this);
    CommandHandlerBase::handleEventsFor(this);
    ICnrHandler::handleEventsFor(&container);
    ICnrDrawHandler::handleEventsFor(&container);
    ICnrMenuHandler::handleEventsFor(&container);
    flyOverHelp.handleEventsFor(&statusCanvas);

    // Comes before show(), so the window first appears in its stored place. It may also open the
    // debug window, which then receives the log lines that follow.
    restorePosition();

    log(std::nullopt, "showing main window");
    show();
    appTestHookShown(*this);

    log(std::nullopt, "starting new thread for the camera connection");
    // The camera thread has to exist before the start-up thread does, because findComPorts() may
    // choose the auto-connect item.
    startCameraThread();

    log(std::nullopt, "starting new thread to find available COM ports");
    startStartUpThread();
}

void MainWindow::buildLayout() {
    clientCanvas.setRowHeight(1, 5);
    clientCanvas.setRowHeight(2, 0, true);
    clientCanvas.setRowHeight(3, 5);
    clientCanvas.setColumnWidth(1, 5);
    clientCanvas.setColumnWidth(2, 0, true);
    clientCanvas.setColumnWidth(3, 5);
    clientCanvas.addToCell(&container, 2, 2, 1, 1);
    clientCanvas.setBackgroundColor(backgroundColor());

    long cellHeight = static_cast<long>(IFont(&container).characterCellHeight());
    setImageCellOffset(static_cast<int>(cellHeight - 2));

    imageColumn.setHeadingText("Image");
    nameColumn.setHeadingText("Name");
    sizeColumn.setHeadingText("Size");
    dateColumn.setHeadingText("Date");
    timeColumn.setHeadingText("Time");
    imageColumn.setDisplayWidth(96);

    container.setRefresh(false);
    container.addColumn(&imageColumn);
    container.addColumn(&nameColumn, &imageColumn);
    container.addColumn(&sizeColumn, &nameColumn);
    container.addColumn(&dateColumn, &sizeColumn);
    container.addColumn(&timeColumn, &dateColumn);
    // A font taller than 37 pixels would ask for a negative spacing; rows then just touch.
    container.setLineSpacing(static_cast<unsigned long>(std::max(0L, 74 - 2 * cellHeight)));
    container.setRefresh(true);
    container.refresh(IBase::Boolean(false));
    container.setBackgroundColor(IColor(IColor::white));

    setClient(&clientCanvas);

    statusCanvas.setRowHeight(1, 0, true);
    statusCanvas.setRowHeight(2, 0, false);
    statusCanvas.setColumnWidth(1, 75, false);
    statusCanvas.setColumnWidth(2, 0, true);
    statusCanvas.setColumnWidth(3, 0, false);
    statusCanvas.addToCell(&progressIndicator, 1, 1, 1, 2);
    statusCanvas.addToCell(&statusLine, 2, 1, 1, 2);
    statusCanvas.addToCell(&queueButton, 3, 2, 1, 1);
    statusCanvas.setBackgroundColor(backgroundColor());

    addExtension(&statusCanvas, IFrameWindow::belowClient);

    menuBar.setConditionalCascade(retrieveThumbnailItem, colourItem);
    menuBar.setConditionalCascade(selectItem, selectAllItem);

    progressIndicator.selectScale(IProgressIndicator::scale2);
    progressIndicator.setStyleFlag(IProgressIndicator::snapToTickMark);
    progressIndicator.setShaftBreadth(10);
    progressIndicator.setTickLength(2);
    progressIndicator.setTickLength(0, 3);
    progressIndicator.setTickLength(4, 3);
    progressIndicator.setTickLength(9, 3);
    progressIndicator.setBackgroundColor(backgroundColor());
    setProgress(0, 0);

    statusLine.setLimit(50);
    statusLine.setText("Loading...");
    statusLine.setBackgroundColor(backgroundColor());
    statusLine.setHiliteForegroundColor(statusLine.foregroundColor());
    statusLine.setHiliteBackgroundColor(statusLine.backgroundColor());

    queueButton.setLatchState(false);
    queueButton.setColor(ICustomButton::latchedBackground, IColor(255, 0, 0));
    queueButton.setText("0");
}

// Without a usable stored rectangle the size comes from the minimum sizes of both canvases: 300 by
// 150 and 200 by 30 give 300 + 200 + 20 = 520 wide and 150 + 30 + 75 = 255 high.
void MainWindow::restorePosition() {
    if (profile.containsApplication(mainWindowApplication)) {
        IRectangle stored = storedFrameRect(profile, mainWindowApplication);
        if (stored.isEmpty()) {
            // Nothing to show at: the first run's size, the position left to the system.
            sizeTo(ISize(
                clientCanvas.minimumSize().width() + statusCanvas.minimumSize().width() + 20,
                clientCanvas.minimumSize().height() + statusCanvas.minimumSize().height() + 75));
        } else {
            moveSizeTo(onScreens(stored, minimumSize()));
        }
        // Stored as 1 or 0 by systemCommand(). With no stored section at all, the branch below
        // opens the debug window regardless.
        if (profile.integerWithKey("debug") != 0)
            toggleDebugWindow();
    } else {
        sizeTo(
            ISize(clientCanvas.minimumSize().width() + statusCanvas.minimumSize().width() + 20,
                  clientCanvas.minimumSize().height() + statusCanvas.minimumSize().height() + 75));
        toggleDebugWindow();
    }
}

void MainWindow::startCameraThread() {
    cameraThread = new CameraThread(this);
    cameraThread->start();
}

void MainWindow::deleteCameraThread() {
    if (cameraThread != nullptr) {
        delete cameraThread;
        cameraThread = nullptr;
    }
}

void MainWindow::startStartUpThread() {
    startUpThread_.start(*this, &MainWindow::findComPorts, IThread::processIsPM());
}

MainWindow::~MainWindow() {
    // First, so that a camera object closed from here on no longer reports to this window.
    if (theMainWindow == this)
        theMainWindow = nullptr;
    flyOverHelp.stopHandlingEventsFor(&statusCanvas);
    SizeHandlerBase::stopHandlingEventsFor(this);
    CommandHandlerBase::stopHandlingEventsFor(this);
    ICnrHandler::stopHandlingEventsFor(&container);
    ICnrDrawHandler::stopHandlingEventsFor(&container);
    ICnrMenuHandler::stopHandlingEventsFor(&container);
    deleteCameraThread();
    // The threads use this window until they end: the camera threads once their camera objects
    // have closed (each behind the requests queued for it), the start-up thread after its pause.
    CameraThread::waitForThreadsOf(this);
    startUpThread_.waitUntilEnded();
    if (debugWindow.load() != nullptr)
        toggleDebugWindow();
}

void MainWindow::findComPorts() {
    log(std::nullopt, "serial port auto-detect disabled; tagging all ports as available");
    for (auto& available : settings.comPortAvailable)
        available = 1;
    ICurrentThread::sleep(500);
    log(std::string(), "application ready to run; enabling menu bar");
    updateMenuItems();
    if (settings.automaticallyConnect) {
        log(std::nullopt, "sending auto-connect message");
        menuBar.selectItem(connectItem);
    }
    appTestHookStartUpDone(*this);
    startUpFinished_ = true;
}

// True marks the command as handled and stops the close; false lets the default close go on.
bool MainWindow::systemCommand(ICommandEvent& event) {
    if (event.commandId() != SC_CLOSE)
        return false;
    if (cameraConnected()) {
        IMessageBox question(this);
        IMessageBox::Response answer = question.show(
            "Quit without disconnecting from the camera?",
            IMessageBox::yesNoButton | IMessageBox::defButton2 | IMessageBox::queryIcon |
                IMessageBox::applicationModal | IMessageBox::moveable);
        // Only an explicit No keeps the window open; any other response carries on with the close.
        // No is also the default button.
        if (answer == IMessageBox::no)
            return true;
    }
    {
        // Both entries are saved before the debug window is closed below; afterwards the "debug"
        // flag would be 0 every time and the window would not reopen at the next start.
        IProfile::Batch batch(profile);
        storeFrameRect(profile, mainWindowApplication, *this);
        profile.addOrReplaceElementWithKey("debug", debugWindow.load() != nullptr ? 1 : 0);
        batch.commit();
    }
    hide();
    // Closed here because the early exit below runs no destructors: toggling stores the debug
    // window's position, and its destructor writes out the lines still queued.
    if (debugWindow.load() != nullptr)
        toggleDebugWindow();

    ULONG version[2] = {0, 0};
    // Version 20.30 ends the process here, since 20 <= 20 and 30 < 40; 20.40 and 20.45 return
    // false and close by default, as does a failed query.
    if (DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, version, sizeof version) ==
            NO_ERROR &&
        version[0] <= 20 && version[1] < 40)
        std::_Exit(0);
    return false;
}

void MainWindow::closeByProgram() {
    close();
}

void MainWindow::log(const std::optional<std::string>& statusText,
                     const std::optional<std::string>& debugText) {
    // Counted so that closing the window can wait until no line is half written to it.
    debugWriters_.fetch_add(1);
    // Read after the count went up: toggleDebugWindow() clears the pointer and then waits for
    // zero, so a writer either finds null or is waited for.
    if (DebugWindow* window = debugWindow.load()) {
        if (statusText)
            window->writeLine(*statusText);
        if (debugText)
            window->writeLine(*debugText);
    }
    debugWriters_.fetch_sub(1);
    if (statusText)
        statusLine.setText(*statusText);
}

bool MainWindow::debugWindowOpen() const {
    return debugWindow.load() != nullptr;
}

void MainWindow::toggleDebugWindow() {
    if (debugWindow.load() == nullptr) {
        // Left again even when the window cannot be built (its position is missing a key).
        struct CriticalSection {
            CriticalSection() { DosEnterCritSec(); }
            ~CriticalSection() { DosExitCritSec(); }
        } section;
        menuBar.checkItem(debugWindowItem);
        DebugWindow* window = new DebugWindow(this);
        debugWindow.store(window);
        window->show();
        return;
    }
    DebugWindow* window = debugWindow.load();
    DosEnterCritSec();
    debugWindow.store(nullptr);
    DosExitCritSec();
    ICurrentThread::sleep(10);
    // A writer on another thread never waits for this thread while it writes a line, so this
    // wait ends as soon as its line is in the file.
    while (debugWriters_.load() != 0)
        ICurrentThread::sleep(1);
    menuBar.uncheckItem(debugWindowItem);
    window->close();
    delete window;
}
