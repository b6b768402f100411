// The request queue and its dispatcher: Camera::postRequest counts a request on the queue
// counter and posts it to the camera object window; Camera::command carries each one out on the
// camera thread, one at a time, in posting order.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Camera.h"
#include "CameraRequest.h"
#include "ConnectionSettings.h"
#include "Dos.h"
#include "IApplication.h"
#include "ICnrCtl.h"
#include "ICurrentThread.h"
#include "ICustomButton.h"
#include "IFlyOverHelpHandler.h"
#include "IMenuBar.h"
#include "ImageRecord.h"
#include "MainWindowServices.h"
#include "Script.h"

namespace {

constexpr unsigned long purgeItem = 1065;
constexpr const char* purgeItemIdleText = "~Purge items\tAlt+P";
constexpr const char* purgeFlyText = "click to purge all items in the camera queue";

std::string purgeItemText(unsigned long count) {
    return "~Purge items (" + std::to_string(count) + ")\tAlt+P";
}

// The count lives only in the button's text; anything that is not a number counts as 0.
long queueCount(const ICustomButton& button) {
    const std::string text = button.text();
    long count = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        if (count < 1000000000L)
            count = count * 10 + (c - '0');
    }
    return count;
}

std::vector<std::uint32_t> objectNumbersInContainerOrder(ICnrCtl& container) {
    std::vector<std::uint32_t> numbers;
    ICnrCtl::ObjectCursor cursor(container);
    for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext()) {
        if (auto* record = dynamic_cast<ImageRecord*>(cursor.current()))
            numbers.push_back(record->objectNumber);
    }
    return numbers;
}

bool isConnectionRequest(unsigned long id) {
    return id == connectRequest || id == disconnectRequest;
}

} // namespace

void Camera::postRequest(unsigned long id, std::uint32_t objectNumber) {
    // Counted before anything can look at the menus again.
    if (isConnectionRequest(id))
        ++connectionRequestsWaiting;
    // Both threads count; each change is one step on the main thread, so none is lost.
    IApplication::callOnMainThread([this] {
        // A window already destroyed has no counter left to change.
        if (theMainWindow != mainWindow)
            return;
        ICustomButton& button = mainWindow->queueButton();
        const long count = queueCount(button) + 1;
        button.setLatchable(true);
        button.setText(std::to_string(count));
        button.refresh();
        if (count == 1)
            mainWindow->flyOverHelp().setFlyText(button, purgeFlyText);
        IMenuBar& menu = mainWindow->menuBar();
        menu.enableItem(purgeItem);
        menu.checkItem(purgeItem, purgeRequests.load());
        menu.setText(purgeItem, purgeItemText(static_cast<unsigned long>(count)));
    });
    postEvent(IEvent::command, IEventData(id), IEventData(objectNumber));
}

namespace {

// The common tail of every request, dropped ones included.
void countDown(Camera& camera) {
    unsigned long pauseSeconds = 0;
    // The last look at the window is this step on the main thread: a window destroyed while
    // the step waited is left alone, and after it the request touches the window no more.
    IApplication::callOnMainThread([&camera, &pauseSeconds] {
        MainWindowServices* window = camera.mainWindow;
        if (theMainWindow != window)
            return;
        pauseSeconds = window->settings().pauseBetweenCommands;
        ICustomButton& button = window->queueButton();
        const long count = queueCount(button) - 1;
        IMenuBar& menu = window->menuBar();
        if (count < 1) {
            button.releaseLatch();
            button.clearLatchable();
            button.setText("0");
            window->flyOverHelp().removeFlyText(button);
            menu.uncheckItem(purgeItem);
            menu.disableItem(purgeItem);
            menu.setText(purgeItem, purgeItemIdleText);
            camera.purgeRequests = false;
        } else {
            button.setText(std::to_string(count));
            menu.enableItem(purgeItem);
            menu.checkItem(purgeItem, camera.purgeRequests.load());
            menu.setText(purgeItem, purgeItemText(static_cast<unsigned long>(count)));
        }
    });
    if (pauseSeconds != 0)
        ICurrentThread::sleep(pauseSeconds * 1000);
}

// The local file of a record's image: the transfer directory directly followed by the record's
// file name; empty when there is no record or its name would reach beyond the directory.
std::string targetPath(Camera& camera, const ImageRecord* record) {
    if (!record)
        return {};
    if (!Camera::isPlainFileName(record->fileName)) {
        camera.log(std::nullopt,
                   std::string("WARNING: the camera's file name is not a plain file name, no "
                               "local path is used for it"));
        return {};
    }
    return camera.mainWindow->settings().directory.text() + record->fileName;
}

// A "%s" script is started only with a usable path in its place.
void runPathScript(Camera& camera, std::int32_t enabled, const SettingText& commandLineField,
                   const std::string& path) {
    if (!enabled)
        return;
    const std::string commandLine = commandLineField.text();
    if (commandLine.empty() || path.empty())
        return;
    // The program gets the path as it lies on disk here: the directory's "\" separators are
    // the platform's "/" (the file name itself holds none).
    std::string nativePath = path;
    std::replace(nativePath.begin(), nativePath.end(), '\\', '/');
    runScript(camera.mainWindow, commandLine, {{"%s", nativePath}});
}

void runPlainScript(Camera& camera, std::int32_t enabled, const SettingText& commandLineField) {
    if (!enabled)
        return;
    const std::string commandLine = commandLineField.text();
    if (!commandLine.empty())
        runScript(camera.mainWindow, commandLine);
}

void runThumbnailRequest(Camera& camera, bool colour, std::uint32_t objectNumber) {
    if (!camera.powerUp())
        return;
    const bool done = colour ? camera.getColourThumbnail(objectNumber)
                             : camera.getGrayscaleThumbnail(objectNumber);
    if (done)
        camera.log(std::string());
    else
        camera.log(std::string(colour ? "Unable to transfer colour thumbnail."
                                      : "Unable to transfer grayscale thumbnail."));
    camera.powerDown();
}

void runTransferRequest(Camera& camera, std::uint32_t objectNumber) {
    ConnectionSettings& settings = camera.mainWindow->settings();
    ImageRecord* record = findImageRecord(objectNumber);
    const std::string path = targetPath(camera, record);
    if (record)
        record->markTransferring();
    if (camera.usesPowerSessions() && !camera.powerUp())
        return;
    camera.transferFileOpened = false;
    const bool transferred = camera.transferImage(objectNumber);
    camera.powerDown();
    // What a failed transfer received waits in its partial file: deleted, or kept under the
    // picture's name as the user asked.
    if (!transferred && camera.transferFileOpened && !path.empty()) {
        if (settings.deleteFailedTransfers)
            DosDelete(Camera::partialPath(path).c_str());
        else
            Camera::putInPlace(path, settings.overwriteDuplicates);
    }
    if (transferred)
        runPathScript(camera, settings.scriptAfterTransfer, settings.scriptAfterTransferName, path);
}

void runDeleteRequest(Camera& camera, std::uint32_t objectNumber) {
    if (!camera.powerUp())
        return;
    ConnectionSettings& settings = camera.mainWindow->settings();
    // Looked up before the deletion takes the record away.
    const std::string path = targetPath(camera, findImageRecord(objectNumber));
    if (camera.deleteImage(objectNumber)) {
        runPathScript(camera, settings.scriptAfterDelete, settings.scriptAfterDeleteName, path);
        if (settings.scriptNoMoreImages && camera.mainWindow->container().objectCount() == 0)
            runPlainScript(camera, settings.scriptNoMoreImages, settings.scriptNoMoreImagesName);
        camera.log(std::string());
    } else {
        camera.log(std::string("Unable to delete file."));
    }
    camera.powerDown();
}

void postFollowUpRequests(Camera& camera) {
    ConnectionSettings& settings = camera.mainWindow->settings();
    const std::vector<std::uint32_t> records =
        objectNumbersInContainerOrder(camera.mainWindow->container());
    auto postForEvery = [&](unsigned long id) {
        for (std::uint32_t objectNumber : records)
            camera.postRequest(id, objectNumber);
    };
    const std::uint16_t type = settings.cameraType;
    if (settings.autoDownloadThumbnails && type != kodakDC120) {
        if (settings.autoDownload4BitThumbnails && type == kodakDC210)
            postForEvery(grayscaleThumbnailRequest);
        if (settings.autoDownload24BitThumbnails)
            postForEvery(colourThumbnailRequest);
    }
    if (settings.autoTransferImages)
        postForEvery(transferRequest);
}

// Closes an open card and leaves the camera as the next connection expects it: at rest, or at
// 9600 bit/s.
void leaveCamera(Camera& camera) {
    if (camera.cardOpen)
        camera.closeCard();
    if (camera.usesPowerSessions())
        camera.powerDown();
    else if (camera.portSpeed > 9600)
        camera.setSpeed(9600);
}

// The end of a connect or disconnect request, carried out or dropped: the menus follow the
// connection as it now is.
void connectionRequestDone(Camera& camera) {
    --camera.connectionRequestsWaiting;
    camera.mainWindow->updateMenuItems();
}

void runConnectRequest(Camera& camera) {
    ConnectionSettings& settings = camera.mainWindow->settings();
    // A connection that is there already is not this request's to undo.
    const bool alreadyConnected = camera.connected;
    bool ok = camera.openPort(9600);
    if (!ok && alreadyConnected) {
        connectionRequestDone(camera);
        return;
    }
    if (ok) {
        if (camera.usesPowerSessions())
            ok = camera.powerUp();
        else if (settings.baudRate != camera.portSpeed)
            ok = camera.setSpeed(settings.baudRate);
    }
    ok = ok && camera.openCard();
    ok = ok && camera.getCameraInfo();
    ok = ok && camera.getImageList();
    ok = ok && camera.powerDown();
    if (!ok) {
        leaveCamera(camera);
        camera.closePort();
        camera.log(std::string("Could not establish connection."));
    } else {
        camera.log(std::string("Connection established."));
        if (settings.scriptAfterConnecting) {
            const std::string commandLine = settings.scriptAfterConnectingName.text();
            if (!commandLine.empty()) {
                const unsigned long count = camera.mainWindow->container().objectCount();
                runScript(camera.mainWindow, commandLine, {{"%i", std::to_string(count)}});
            }
        }
        postFollowUpRequests(camera);
    }
    connectionRequestDone(camera);
}

// Leaves the camera as the next connection expects it and closes the port.
void endConnection(Camera& camera) {
    camera.powerUp();
    leaveCamera(camera);
    camera.prepareDisconnect();
    camera.closePort();
    camera.log(std::string());
}

void runDisconnectRequest(Camera& camera) {
    ConnectionSettings& settings = camera.mainWindow->settings();
    endConnection(camera);
    connectionRequestDone(camera);
    runPlainScript(camera, settings.scriptDisconnect, settings.scriptDisconnectName);
}

} // namespace

bool Camera::command(ICommandEvent& event) {
    const unsigned long id = event.commandId();
    if (purgeRequests) {
        if (isConnectionRequest(id))
            connectionRequestDone(*this);
    } else {
        const auto objectNumber = static_cast<std::uint32_t>(event.parameter2().asUnsignedLong());
        switch (id) {
        case grayscaleThumbnailRequest:
        case colourThumbnailRequest:
            runThumbnailRequest(*this, id == colourThumbnailRequest, objectNumber);
            break;
        case transferRequest:
            runTransferRequest(*this, objectNumber);
            break;
        case deleteRequest:
            runDeleteRequest(*this, objectNumber);
            break;
        case connectRequest:
            runConnectRequest(*this);
            break;
        case disconnectRequest:
            runDisconnectRequest(*this);
            break;
        default:
            break;
        }
    }
    countDown(*this);
    event.setResult(true);
    return true;
}

bool Camera::defaultProcessing(IEvent& event) {
    if (event.eventId() == IEvent::close && connected) {
        if (theMainWindow == mainWindow) {
            endConnection(*this);
        } else {
            // The program is ending: only the device is left to let go of.
            DosClose(portHandle);
            portHandle = noPortHandle;
            connected = false;
        }
    }
    return IObjectWindow::defaultProcessing(event);
}
