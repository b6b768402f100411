// The options notebook: its construction from the page templates, the controls' initial values
// from the settings record, and the window's position.

#include "OptionsWindow.h"

#include "DosFiles.h"
#include "DosSystem.h"
#include "IException.h"
#include "IMessageBox.h"
#include "ISystemMenu.h"
#include "IconResource.h"
#include "MainWindow.h"
#include "OptionsResources.h"
#include "ProductInfo.h"
#include "WindowPlacement.h"

#include <algorithm>
#include <string>

namespace {

// The ids of the frame, its canvases and its buttons. The notebook pages and their controls carry
// literal numbers in the constructor instead, and those must match the ids in the page templates.
constexpr unsigned long optionsFrameId = 1200;
constexpr unsigned long clientCanvasId = 1201;
constexpr unsigned long buttonCanvasId = 1260;
constexpr unsigned long helpButtonId = 1261;
constexpr unsigned long okButtonId = 1262;
constexpr unsigned long cancelButtonId = 1263;

// Wraps a number as a dialog template id, so that the frame constructor for templates takes it and
// not the one for a plain window id.
IFrameWindow::DialogTemplate page(unsigned long id) {
    return IFrameWindow::DialogTemplate{id};
}

IFrameWindow::Style frameStyle() {
    return IFrameWindow::titleBar | IFrameWindow::systemMenu | IFrameWindow::minimizeButton |
           IFrameWindow::sizingBorder;
}

// "1 second", "2 seconds" ...
std::string secondsText(unsigned n) {
    return std::to_string(n) + " second" + (n == 1 ? "" : "s");
}

// The transfer directory and the command fields take a Linux path (up to PATH_MAX - 1
// characters); a stored text that is longer still is shown and kept whole.
constexpr unsigned long pathFieldLimit = 4095;
// The larger of the two sizes: a stored text of 20 characters gives a limit of 4095, one of 5000
// characters gives 5000.
unsigned long pathLimitFor(const std::string& stored) {
    return std::max<unsigned long>(pathFieldLimit, stored.size());
}

// The four-iterator form of std::equal makes texts of different length unequal without reading
// past the shorter one. The casts are needed because std::tolower is undefined for a negative
// char.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

// Members are built in the order the header declares them, not the order written here, so a parent
// must be declared before its children: client canvas, notebook, pages, then the controls on the
// pages. The owner must not be null and must outlive this window's use of settings, which points
// into it.
OptionsWindow::OptionsWindow(MainWindow* owner)
    : IFrameWindow(optionsFrameId, IWindow::desktopWindow(), owner, IRectangle(), frameStyle(),
                   std::string(productName) + " - Options"),
      flyOverText(0, this), flyOverHelp(&flyOverText, 500, 1000), mainWindow(owner),
      clientCanvas(clientCanvasId, this, this, IRectangle(), IMultiCellCanvas::defaultStyle()),
      notebook(0, &clientCanvas, &clientCanvas, IRectangle(),
               IWindow::visible | INotebook::tabbedDialog | INotebook::backPagesTopLeft),
      connectionPage(page(1210), &notebook, &notebook),
      cameraPage(page(1220), &notebook, &notebook), transferPage(page(1240), &notebook, &notebook),
      preferencesPage(page(1230), &notebook, &notebook),
      scriptsPage(page(1270), &notebook, &notebook),
      serialLinePage(page(1290), &notebook, &notebook), cameraList(1211, &connectionPage),
      advancedComPortBox(1212, &connectionPage), comPortList(1213, &connectionPage),
      deviceNameField(1214, &connectionPage), speedList(1215, &connectionPage),
      buffersList(1218, &connectionPage), timeoutList(1217, &connectionPage),
      pauseList(1216, &connectionPage), ignoreMemoryCardBox(1221, &cameraPage),
      convertKdcBox(1222, &cameraPage), alternateStartupBox(1224, &cameraPage),
      keepThumbnailsBox(1223, &cameraPage), lcdDisplayBox(1225, &cameraPage),
      dtrList(1291, &serialLinePage), rtsList(1298, &serialLinePage), ctsBox(1292, &serialLinePage),
      dsrBox(1293, &serialLinePage), dcdBox(1294, &serialLinePage),
      inputDsrBox(1295, &serialLinePage), transmitFlowBox(1296, &serialLinePage),
      receiveFlowBox(1297, &serialLinePage), resetButton(1299, &serialLinePage),
      directoryField(1241, &transferPage), pathWarning(1243, &transferPage),
      deleteFailedBox(1242, &transferPage), autoConnectBox(1231, &preferencesPage),
      thumbnailBox(1232, &preferencesPage), thumbnail4BitBox(1233, &preferencesPage),
      thumbnail24BitBox(1234, &preferencesPage), autoTransferBox(1235, &preferencesPage),
      overwriteBox(1236, &preferencesPage), deleteAfterTransferBox(1237, &preferencesPage),
      scriptAfterConnectingBox(1271, &scriptsPage), scriptAfterConnectingField(1272, &scriptsPage),
      scriptAfterTransferBox(1273, &scriptsPage), scriptAfterTransferField(1274, &scriptsPage),
      scriptAfterDeleteBox(1275, &scriptsPage), scriptAfterDeleteField(1276, &scriptsPage),
      scriptNoMoreImagesBox(1277, &scriptsPage), scriptNoMoreImagesField(1278, &scriptsPage),
      scriptDisconnectBox(1279, &scriptsPage), scriptDisconnectField(1280, &scriptsPage),
      buttonCanvas(buttonCanvasId, &clientCanvas, &clientCanvas, IRectangle(),
                   (ISetCanvas::defaultStyle() & ~ISetCanvas::packTight) |
                       ISetCanvas::packExpanded),
      okButton(okButtonId, &buttonCanvas, &buttonCanvas, IRectangle(),
               IWindow::visible | IPushButton::defaultButton | IControl::tabStop | IControl::group),
      cancelButton(cancelButtonId, &buttonCanvas, &buttonCanvas, IRectangle(),
                   IWindow::visible | IControl::tabStop),
      helpButton(helpButtonId, &buttonCanvas, &buttonCanvas, IRectangle(),
                 IWindow::visible | IPushButton::help | IButton::noPointerFocus),
      helpWindow(optionsHelpTableId, this), settings(&owner->settings) {
    // Filling the controls further down can raise events in handlers that are already attached.
    // The flag stays false until the last line of the constructor, which marks that phase.
    constructed = false;
    // This setting and the next tie object and window together in both directions: destroying the
    // window deletes the object, and deleting the object destroys the window. The object must
    // therefore come from new.
    setDeleteObjectOnDestroy(true);
    setDestroyWindowOnDelete(true);
    setIcon(programIconId);

    // Help is optional: an IInvalidRequest from either call is reported, the Help button is
    // disabled and construction goes on. Other exceptions leave the constructor.
    try {
        helpWindow.addLibraries("zotra.hlp");
        helpWindow.setTitle(productName);
    } catch (IInvalidRequest&) {
        IMessageBox box(this);
        box.show("The help file ZOTRA.HLP could not be opened!  Help will be disabled.",
                 IMessageBox::okButton | IMessageBox::warningIcon | IMessageBox::moveable |
                     IMessageBox::systemModal);
        helpButton.disable();
    }

    EditHandlerBase::handleEventsFor(&directoryField);
    FocusHandlerBase::handleEventsFor(&directoryField);
    // These controls and the five script boxes share this window's one select handler. A control
    // added here needs its counterpart in the destructor.
    for (IWindow* control :
         std::initializer_list<IWindow*>{&cameraList, &advancedComPortBox, &thumbnailBox,
                                         &thumbnail4BitBox, &thumbnail24BitBox})
        SelectHandlerBase::handleEventsFor(control);
    for (int index = 0; index < 5; ++index)
        SelectHandlerBase::handleEventsFor(&scripts(index).box);
    for (int index = 0; index < 5; ++index)
        FocusHandlerBase::handleEventsFor(&scripts(index).field);
    CommandHandlerBase::handleEventsFor(this);
    // The reset button belongs to this page, so its command arrives there and not at the frame;
    // the page needs a registration of its own.
    CommandHandlerBase::handleEventsFor(&serialLinePage);
    flyOverHelp.handleEventsFor(&clientCanvas);

    // Columns 1 and 3 and rows 1, 3 and 5 are margins of 5. Column 2 and row 2 take the extra
    // space when the window grows, so the notebook in cell 2,2 stretches while the button row in
    // row 4 keeps its height.
    clientCanvas.setColumnWidth(1, 5);
    clientCanvas.setColumnWidth(2, 0, true);
    clientCanvas.setColumnWidth(3, 5);
    clientCanvas.setRowHeight(1, 5);
    clientCanvas.setRowHeight(2, 0, true);
    clientCanvas.setRowHeight(3, 5);
    clientCanvas.setRowHeight(4, 0, false);
    clientCanvas.setRowHeight(5, 5);
    clientCanvas.addToCell(&notebook, 2, 2);
    clientCanvas.addToCell(&buttonCanvas, 2, 4);
    clientCanvas.setBackgroundColor(IColor(204, 204, 204));

    // The controls can be filled before their pages join the notebook, because the initializer
    // list has already built the pages from their templates.
    fillControls();

    notebook.setMajorTabBackgroundColor(backgroundColor());
    notebook.setPageBackgroundColor(backgroundColor());
    // Replaces the style given at construction, so the back pages now lie to the top right instead
    // of the top left.
    notebook.setStyle(INotebook::tabbedDialog | INotebook::majorTabsTop |
                      INotebook::backPagesTopRight);
    notebook.enableTabStop();

    // The query fills one value for each index from major to minor, hence the two elements. OS/2
    // Warp 3 reports 20.30 and gets the spiral binding and rounded tabs; Warp 4 reports 20.40 and
    // keeps the style set above, as does a system on which the query fails.
    ULONG version[2] = {0, 0};
    if (DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, version, sizeof version) ==
            NO_ERROR &&
        version[0] <= 20 && version[1] < 40) {
        notebook.setStyle(notebook.style() | INotebook::spiralBind | INotebook::roundedTabs);
        notebook.setMajorTabSize(ISize(128, 32));
    }

    const unsigned long attributes =
        INotebook::PageSettings::majorTab | INotebook::PageSettings::autoPageSize;
    // The tabs follow the order of these calls, not that of the page members: Serial Line comes
    // third here but is declared last.
    notebook.addLastPage(INotebook::PageSettings("Connection", attributes), &connectionPage);
    notebook.addLastPage(INotebook::PageSettings("Camera", attributes), &cameraPage);
    notebook.addLastPage(INotebook::PageSettings("Serial Line", attributes), &serialLinePage);
    notebook.addLastPage(INotebook::PageSettings("Transfer", attributes), &transferPage);
    notebook.addLastPage(INotebook::PageSettings("Preferences", attributes), &preferencesPage);
    notebook.addLastPage(INotebook::PageSettings("Scripts", attributes), &scriptsPage);

    okButton.setText("~OK");
    okButton.refresh(true);
    cancelButton.setText("~Cancel");
    cancelButton.refresh(true);
    helpButton.setText("~Help");
    helpButton.refresh(true);

    buttonCanvas.setDeckCount(1).enableTabStop().enableGroup();

    ISystemMenu(this).disableItem(SC_CLOSE);

    setClient(&clientCanvas);
    // Comes after the canvas has its cells and is the client, since placeWindow works with the
    // minimum sizes of the frame and the canvas.
    placeWindow();

    // Selected here and not in fillControls, once the pages and the window's position are set but
    // while constructed is still false. A stored type at or beyond the number of names selects
    // nothing.
    if (settings->cameraType < cameraList.count())
        cameraList.select(settings->cameraType);
    constructed = true;
}

// Hands out references to the members, so that loops can treat the five box and field pairs alike.
// The arrays in fillControls rely on this order. An index outside 0 to 3 gives the disconnect
// pair, which is number 4.
OptionsWindow::Script OptionsWindow::scripts(int index) {
    switch (index) {
    case 0:
        return {scriptAfterConnectingBox, scriptAfterConnectingField};
    case 1:
        return {scriptAfterTransferBox, scriptAfterTransferField};
    case 2:
        return {scriptAfterDeleteBox, scriptAfterDeleteField};
    case 3:
        return {scriptNoMoreImagesBox, scriptNoMoreImagesField};
    default:
        return {scriptDisconnectBox, scriptDisconnectField};
    }
}

void OptionsWindow::fillControls() {
    ConnectionSettings& s = *settings;
    for (const char* name : cameraTypeNames)
        cameraList.addAsLast(name);

    advancedComPortBox.select(s.advancedComPort != 0);
    for (unsigned n = 1; n <= 9; ++n)
        if (s.comPortAvailable[n - 1] != 0)
            comPortList.addAsLast("COM" + std::to_string(n));
    if (s.comPort >= 1)
        comPortList.spinTo(s.comPort - 1u);
    deviceNameField.setText(s.advancedComPortName.text());
    comPortList.show(s.advancedComPort == 0);
    deviceNameField.show(s.advancedComPort != 0);

    const std::string speeds[] = {"9600", "19200", "38400", "57600", "115200", "230400"};
    for (const std::string& speed : speeds)
        speedList.addAsLast(speed);
    for (unsigned long index = 0; index < std::size(speeds); ++index)
        if (sameIgnoringCase(speeds[index], std::to_string(s.baudRate)))
            speedList.spinTo(index);

    for (const char* text : {"auto-detect", "enable buffers", "disable buffers"})
        buffersList.addAsLast(text);
    buffersList.select(s.extendedBuffer);

    for (unsigned n = 1; n <= 20; ++n)
        timeoutList.addAsLast(secondsText(n));
    if (s.timeout >= 1)
        timeoutList.spinTo(s.timeout - 1u);
    for (unsigned n = 0; n <= 30; ++n)
        pauseList.addAsLast(secondsText(n));
    pauseList.spinTo(s.pauseBetweenCommands);

    ignoreMemoryCardBox.select(s.ignoreMemoryCard != 0);
    convertKdcBox.select(s.convertKdcToJpg != 0);
    alternateStartupBox.select(s.alternateStartup != 0);
    keepThumbnailsBox.select(s.keepThumbnails != 0);
    lcdDisplayBox.select(s.enableLcdDisplay != 0);

    for (const char* text : {"disable", "enable", "handshake"})
        dtrList.addAsLast(text);
    dtrList.spinTo(s.controlModeDTR);
    for (const char* text : {"disable", "enable", "handshake", "toggle"})
        rtsList.addAsLast(text);
    rtsList.spinTo(s.controlModeRTS);
    ctsBox.select(s.enableCTS != 0);
    dsrBox.select(s.enableDSR != 0);
    dcdBox.select(s.enableDCD != 0);
    inputDsrBox.select(s.inputDSR != 0);
    transmitFlowBox.select(s.transmitFlowControl != 0);
    receiveFlowBox.select(s.receiveFlowControl != 0);

    const std::string directory = s.directory.text();
    directoryField.setLimit(pathLimitFor(directory));
    directoryField.setText(directory);
    deleteFailedBox.select(s.deleteFailedTransfers != 0);
    checkDirectory();

    autoConnectBox.select(s.automaticallyConnect != 0);
    thumbnailBox.select(s.autoDownloadThumbnails != 0);
    thumbnail4BitBox.select(s.autoDownload4BitThumbnails != 0);
    thumbnail24BitBox.select(s.autoDownload24BitThumbnails != 0);
    autoTransferBox.select(s.autoTransferImages != 0);
    overwriteBox.select(s.overwriteDuplicates != 0);
    deleteAfterTransferBox.select(s.deleteAfterTransfer != 0);

    const std::int32_t flags[] = {s.scriptAfterConnecting, s.scriptAfterTransfer,
                                  s.scriptAfterDelete, s.scriptNoMoreImages, s.scriptDisconnect};
    const std::string names[] = {s.scriptAfterConnectingName.text(),
                                 s.scriptAfterTransferName.text(), s.scriptAfterDeleteName.text(),
                                 s.scriptNoMoreImagesName.text(), s.scriptDisconnectName.text()};
    for (int index = 0; index < 5; ++index) {
        if (flags[index] != 0)
            scripts(index).box.click();
        scripts(index).field.setLimit(pathLimitFor(names[index]));
        scripts(index).field.setText(names[index]);
    }
}

void OptionsWindow::placeWindow() {
    IProfile& profile = mainWindow->profile;
    if (profile.containsApplication(optionsWindowApplication)) {
        // A missing key raises the exception before moveSizeTo is reached, so half a position is
        // never applied; control then falls through to sizeTo.
        try {
            moveSizeTo(
                onScreens(storedFrameRect(profile, optionsWindowApplication), minimumSize()));
            return;
        } catch (IAccessError&) {
            // An incomplete entry places the window as on its first opening.
        }
    }
    // Sets the size alone; no position is chosen here.
    sizeTo(clientCanvas.minimumSize());
}

void OptionsWindow::checkDirectory() {
    std::string path = directoryField.text();
    // A drive root, and the root of the Linux file system, keep their separator.
    bool root = (path.size() == 3 && path[1] == ':') ||
                (path.size() == 1 && (path[0] == '/' || path[0] == '\\'));
    // One trailing separator is dropped: "C:\PICS\" is queried as "C:\PICS". "C:\" stays as it is,
    // because "C:" alone would mean the current directory of that drive.
    if (!root && !path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    FILESTATUS3 status{};
    // With hard errors disabled, a drive that is not ready gives an error code instead of a system
    // popup. The setting holds for the whole process, so it is turned back on right after the
    // query.
    DosError(FERR_DISABLEHARDERR);
    APIRET rc = DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status);
    DosError(FERR_ENABLEHARDERR);
    // The attributes count only after a successful query. A plain file lacks the directory bit and
    // is treated like a missing path, and so is an empty field.
    bool exists = !path.empty() && rc == NO_ERROR && (status.attrFile & FILE_DIRECTORY) != 0;
    pathWarning.show(!exists);
}

// Undoes the registrations of the constructor while the controls still exist: the members are
// destroyed after this body, and the handler base classes after them. A registration added there
// needs its stop here.
OptionsWindow::~OptionsWindow() {
    flyOverHelp.stopHandlingEventsFor(&clientCanvas);
    CommandHandlerBase::stopHandlingEventsFor(&serialLinePage);
    CommandHandlerBase::stopHandlingEventsFor(this);
    for (int index = 0; index < 5; ++index)
        SelectHandlerBase::stopHandlingEventsFor(&scripts(index).box);
    for (int index = 0; index < 5; ++index)
        FocusHandlerBase::stopHandlingEventsFor(&scripts(index).field);
    for (IWindow* control :
         std::initializer_list<IWindow*>{&cameraList, &advancedComPortBox, &thumbnailBox,
                                         &thumbnail4BitBox, &thumbnail24BitBox})
        SelectHandlerBase::stopHandlingEventsFor(control);
    FocusHandlerBase::stopHandlingEventsFor(&directoryField);
    EditHandlerBase::stopHandlingEventsFor(&directoryField);
}
