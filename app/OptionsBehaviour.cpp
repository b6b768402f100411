// What the options notebook's controls do while it is open, and how OK and Cancel end it.

#include "OptionsWindow.h"

#include "Camera.h"
#include "CameraThread.h"
#include "IMessageBox.h"
#include "MainWindow.h"
#include "WindowPlacement.h"

#include <cctype>
#include <string>

namespace {

// The chosen camera type decides which option controls are enabled, and each later click keeps
// dependent controls in step, such as the thumbnail box with its two depth boxes. Nothing reaches
// the settings record while the user is editing. OK copies the controls into it through
// acceptOptions and then closes the window as Cancel does, while the reset command changes just
// the serial line controls. A new camera type is the special case: it replaces the camera thread,
// and it is refused while a camera is connected.
constexpr unsigned long okCommand = 1262;
constexpr unsigned long cancelCommand = 1263;
constexpr unsigned long resetCommand = 1299;

// The match is exact, including case, so a partly typed name does not count as a camera type.
bool isCameraName(const std::string& text) {
    for (const char* name : cameraTypeNames)
        if (text == name)
            return true;
    return false;
}

bool isQuillName(const std::string& text) {
    for (CameraType type :
         {agfaEPhoto, epsonPhotoPC, olympus, sanyoVPCDSC, sierraSD640, toshibaPDR2})
        if (text == cameraTypeNames[type])
            return true;
    return false;
}

// The decimal digits at the start of the text, after any leading blanks; 0 without digits.
unsigned long leadingNumber(const std::string& text) {
    // An empty or blank text gives npos here, which ends the loop below before it starts and
    // leaves 0.
    std::size_t at = text.find_first_not_of(' ');
    unsigned long number = 0;
    // Stops at the first character that is not a digit: "30 s" goes 3, then 3 * 10 + 0 = 30, and
    // ends at the blank. The cast is needed because isdigit is undefined for negative char values.
    for (; at != std::string::npos && at < text.size() &&
           std::isdigit(static_cast<unsigned char>(text[at]));
         ++at)
        number = number * 10 + static_cast<unsigned long>(text[at] - '0');
    return number;
}

} // namespace

bool OptionsWindow::enter(IControlEvent&) {
    applyCameraType();
    return true;
}

void OptionsWindow::applyCameraType() {
    const std::string text = cameraList.text();
    // While constructed is false the serial line controls keep the values they hold; after that,
    // choosing a camera resets them.
    if (constructed)
        resetSerialLine();
    const bool dc25 = text == cameraTypeNames[kodakDC25];
    const bool dc120 = text == cameraTypeNames[kodakDC120];
    const bool dc210 = text == cameraTypeNames[kodakDC210];
    // Start from everything enabled, because the previously chosen type may have disabled these
    // boxes. The branches below then take away what the new type lacks, so their order after this
    // block matters.
    thumbnailBox.enable();
    thumbnail4BitBox.enable();
    thumbnail24BitBox.enable();
    deleteAfterTransferBox.enable();
    if (dc120 || dc25) {
        ignoreMemoryCardBox.enable();
        convertKdcBox.enable(!dc25);
        deleteAfterTransferBox.disable();
        thumbnail4BitBox.disable();
        if (dc120) {
            thumbnailBox.disable();
            thumbnail24BitBox.disable();
        } else {
            // For the DC25 the 24-bit box follows the thumbnail box while the 4-bit box stays
            // disabled. The DC120 loses the thumbnail box and both depths.
            thumbnail24BitBox.enable(thumbnailBox.isSelected());
        }
    } else {
        ignoreMemoryCardBox.disable();
        convertKdcBox.disable();
    }
    if (dc210) {
        thumbnail4BitBox.enable(thumbnailBox.isSelected());
        thumbnail24BitBox.enable(thumbnailBox.isSelected());
    }
    // These types have no 4-bit choice, and the two boxes for alternate start-up and keeping
    // thumbnails are enabled for them alone.
    if (isQuillName(text)) {
        alternateStartupBox.enable();
        keepThumbnailsBox.enable();
        thumbnail4BitBox.disable();
        thumbnail24BitBox.enable(thumbnailBox.isSelected());
    } else {
        alternateStartupBox.disable();
        keepThumbnailsBox.disable();
    }
    // Disabled for every type, though acceptOptions still stores its check mark.
    lcdDisplayBox.disable();
}

void OptionsWindow::resetSerialLine() {
    // A text that names no known camera leaves the serial line controls untouched, for the reset
    // command as well.
    if (!isCameraName(cameraList.text()))
        return;
    dtrList.spinTo(1);
    rtsList.spinTo(1);
    for (ICheckBox* box :
         {&ctsBox, &dsrBox, &dcdBox, &inputDsrBox, &transmitFlowBox, &receiveFlowBox})
        box->deselect();
}

bool OptionsWindow::select(IControlEvent& event) {
    IWindow* source = event.controlWindow();
    if (source == &cameraList)
        return enter(event);
    if (source == &advancedComPortBox) {
        // The list's visibility serves as the old state: if the list is showing, the box becomes
        // checked, the list is hidden and the device name field takes its place; the next click
        // reverses this.
        advancedComPortBox.select(comPortList.isVisible());
        comPortList.show(!advancedComPortBox.isSelected());
        deviceNameField.show(advancedComPortBox.isSelected());
        return false;
    }
    if (source == &thumbnailBox) {
        thumbnail24BitBox.enable(thumbnailBox.isSelected());
        if (cameraList.text() == cameraTypeNames[kodakDC210])
            thumbnail4BitBox.enable(thumbnailBox.isSelected());
        bool anyEnabledUnchecked =
            (thumbnail4BitBox.isEnabled() && !thumbnail4BitBox.isSelected()) ||
            (thumbnail24BitBox.isEnabled() && !thumbnail24BitBox.isSelected());
        // Turning thumbnails on with an enabled depth still clear checks each enabled depth.
        // Without this, turning them on with both depths clear would be undone by the test further
        // down.
        if (thumbnailBox.isSelected() && anyEnabledUnchecked) {
            for (ICheckBox* depth : {&thumbnail4BitBox, &thumbnail24BitBox})
                if (depth->isEnabled())
                    depth->select();
        }
    }
    const bool enabled4 = thumbnail4BitBox.isEnabled();
    const bool enabled24 = thumbnail24BitBox.isEnabled();
    const bool checked4 = thumbnail4BitBox.isSelected();
    const bool checked24 = thumbnail24BitBox.isSelected();
    // Thumbnails need at least one depth. With both boxes enabled, clearing the second one
    // switches thumbnails off; with the 4-bit box disabled, as for the DC25, clearing the 24-bit
    // box is enough. The depth boxes are then disabled until thumbnails are turned on again.
    if ((!enabled4 && !checked24) || (!enabled24 && !checked4) ||
        (enabled4 && !checked4 && !checked24)) {
        thumbnailBox.deselect();
        thumbnail4BitBox.disable();
        thumbnail24BitBox.disable();
    }
    for (int index = 0; index < 5; ++index) {
        Script script = scripts(index);
        if (source != &script.box)
            continue;
        // The click is turned into a check mark here. A checked script gets a white field and the
        // focus, an unchecked one a field in the window's background colour.
        script.box.select(!script.box.isSelected());
        if (script.box.isSelected()) {
            script.field.setBackgroundColor(IColor(255, 255, 255));
            script.field.setFocus();
        } else {
            script.field.setBackgroundColor(backgroundColor());
        }
    }
    return true;
}

bool OptionsWindow::focusLost(IControlEvent&) {
    std::string text = directoryField.text();
    // An empty directory means the current one, so it becomes ".\", and "C:\PICS" becomes
    // "C:\PICS\".
    if (text.empty())
        text = ".";
    if (text.back() != '\\')
        text += '\\';
    // The field is rewritten just when the text differs, so a correct entry is left alone.
    if (text != directoryField.text())
        directoryField.setText(text);
    return false;
}

bool OptionsWindow::contentsChanged(IControlEvent&) {
    checkDirectory();
    return false;
}

bool OptionsWindow::command(ICommandEvent& event) {
    switch (event.commandId()) {
    case okCommand:
        // The controls are read here, so this has to run before the window is closed below.
        acceptOptions();
        [[fallthrough]];
    case cancelCommand:
        // Cleared before the close so that the main window makes a new options window next time
        // instead of using this one. Nothing of this object is touched after close().
        mainWindow->optionsWindow = nullptr;
        close();
        return false;
    case resetCommand:
        resetSerialLine();
        event.setResult(true);
        return true;
    default:
        return false;
    }
}

void OptionsWindow::acceptOptions() {
    storeFrameRect(mainWindow->profile, optionsWindowApplication, *this);

    std::uint16_t type = kodakDC210;
    for (std::uint16_t n = 0; n < cameraTypeCount; ++n) {
        if (cameraList.text() == cameraTypeNames[n]) {
            type = n;
            break;
        }
    }
    if (type != settings->cameraType) {
        Camera* camera =
            mainWindow->cameraThread != nullptr ? mainWindow->cameraThread->camera.load() : nullptr;
        if (camera != nullptr && camera->connected.load()) {
            IMessageBox box(this);
            box.show("The camera type will not be changed since a connection has already been "
                     "established!",
                     IMessageBox::informationIcon | IMessageBox::okButton | IMessageBox::moveable |
                         IMessageBox::applicationModal);
        } else {
            delete mainWindow->cameraThread;
            mainWindow->cameraThread = nullptr;
            settings->cameraType = type;
            mainWindow->cameraThread = new CameraThread(mainWindow);
            mainWindow->cameraThread->start();
        }
    }

    const bool advanced = advancedComPortBox.isSelected();
    const std::string comPortText = comPortList.text();
    const std::string deviceName = deviceNameField.text();
    const unsigned long baud = leadingNumber(speedList.text());
    const std::string buffers = buffersList.text();
    const unsigned long timeoutSeconds = leadingNumber(timeoutList.text());
    const unsigned long pauseSeconds = leadingNumber(pauseList.text());
    const std::string dtr = dtrList.text();
    const std::string rts = rtsList.text();
    const std::string directory = directoryField.text();
    auto checked = [](const ICheckBox& box) { return box.isSelected() ? 1 : 0; };
    const int ignoreCard = checked(ignoreMemoryCardBox), convert = checked(convertKdcBox),
              alternate = checked(alternateStartupBox), keep = checked(keepThumbnailsBox),
              lcd = checked(lcdDisplayBox), cts = checked(ctsBox), dsr = checked(dsrBox),
              dcd = checked(dcdBox), inputDsr = checked(inputDsrBox),
              transmit = checked(transmitFlowBox), receive = checked(receiveFlowBox),
              deleteFailed = checked(deleteFailedBox), autoConnect = checked(autoConnectBox),
              thumbnails = checked(thumbnailBox), thumbnails4 = checked(thumbnail4BitBox),
              thumbnails24 = checked(thumbnail24BitBox), autoTransfer = checked(autoTransferBox),
              overwrite = checked(overwriteBox), deleteAfter = checked(deleteAfterTransferBox);
    int scriptFlags[5];
    std::string scriptNames[5];
    for (int index = 0; index < 5; ++index) {
        scriptFlags[index] = checked(scripts(index).box);
        scriptNames[index] = scripts(index).field.text();
    }

    ConnectionSettings& s = *settings;
    s.advancedComPort = advanced ? 1 : 0;
    s.comPort = static_cast<std::uint16_t>(
        comPortText.size() >= 4 ? leadingNumber(comPortText.substr(3, 1)) : 0);
    s.advancedComPortName = deviceName;
    s.baudRate = static_cast<std::uint32_t>(baud);
    s.extendedBuffer = buffers == "auto-detect" ? 0 : buffers == "enable buffers" ? 1 : 2;
    s.timeout = static_cast<std::uint16_t>(timeoutSeconds);
    s.pauseBetweenCommands = static_cast<std::uint16_t>(pauseSeconds);
    s.ignoreMemoryCard = ignoreCard;
    s.convertKdcToJpg = convert;
    s.alternateStartup = alternate;
    s.keepThumbnails = keep;
    s.enableLcdDisplay = lcd;
    s.controlModeDTR = dtr == "disable" ? 0 : dtr == "enable" ? 1 : 2;
    s.controlModeRTS = rts == "disable" ? 0 : rts == "enable" ? 1 : rts == "handshake" ? 2 : 3;
    s.enableCTS = cts;
    s.enableDSR = dsr;
    s.enableDCD = dcd;
    s.inputDSR = inputDsr;
    s.transmitFlowControl = transmit;
    s.receiveFlowControl = receive;
    s.directory = directory;
    s.deleteFailedTransfers = deleteFailed;
    s.automaticallyConnect = autoConnect;
    s.autoDownloadThumbnails = thumbnails;
    s.autoDownload4BitThumbnails = thumbnails4;
    s.autoDownload24BitThumbnails = thumbnails24;
    s.autoTransferImages = autoTransfer;
    s.overwriteDuplicates = overwrite;
    s.deleteAfterTransfer = deleteAfter;
    s.scriptAfterConnecting = scriptFlags[0];
    s.scriptAfterConnectingName = scriptNames[0];
    s.scriptAfterTransfer = scriptFlags[1];
    s.scriptAfterTransferName = scriptNames[1];
    s.scriptAfterDelete = scriptFlags[2];
    s.scriptAfterDeleteName = scriptNames[2];
    s.scriptNoMoreImages = scriptFlags[3];
    s.scriptNoMoreImagesName = scriptNames[3];
    s.scriptDisconnect = scriptFlags[4];
    s.scriptDisconnectName = scriptNames[4];

    mainWindow->log(std::string("Options accepted."));
}
