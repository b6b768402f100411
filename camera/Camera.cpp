#include "Camera.h"

#include <cstring>

#include "ConnectionSettings.h"
#include "IFrameWindow.h"
#include "ImageRecord.h"
#include "MainWindowServices.h"

Camera::Camera(MainWindowServices* window) : IObjectWindow(), CommandHandlerBase() {
    mainWindow = window;
    setOwner(&mainWindow->frame());
    cameraType = mainWindow->settings().cameraType;
    purgeRequests = false;
    connected = false;
    cardOpen = false;
    const char* name = cameraType < cameraTypeCount ? cameraTypeNames[cameraType] : "";
    mainWindow->log(std::nullopt, std::string("-> starting Camera::Camera with \"") + name + "\"");
    setDeleteObjectOnDestroy(true);
    setDestroyWindowOnDelete(true);
    handleEventsFor(this);
}

Camera::~Camera() {
    // At program end the close request may be carried out after the main window has gone.
    if (theMainWindow == mainWindow)
        mainWindow->log(std::nullopt, std::string("-> destructing camera object window"));
    stopHandlingEventsFor(this);
}

bool Camera::openCard() {
    cardOpen = true;
    return true;
}

bool Camera::closeCard() {
    cardOpen = false;
    return true;
}

bool Camera::prepareDisconnect() {
    return true;
}

bool Camera::powerUp() {
    return true;
}

bool Camera::powerDown() {
    return true;
}

bool Camera::usesPowerSessions() {
    return false;
}

void Camera::log(const std::optional<std::string>& statusText,
                 const std::optional<std::string>& debugText) {
    if (theMainWindow != mainWindow)
        return;
    if (statusText)
        mainWindow->log(statusText, debugText);
    else if (debugText && mainWindow->debugWindowOpen())
        mainWindow->log(std::nullopt, debugText);
}

bool Camera::setFileDate(const std::string& path, const ImageRecord* record) {
    FILESTATUS3 info{};
    if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &info, sizeof info) != 0)
        return true;
    // FAT encoding: date day:5 month:4 (year-1980):7, time (seconds/2):5 minute:6 hour:5.
    FDATE date{};
    date.day = static_cast<unsigned>(record->day) & 0x1F;
    date.month = static_cast<unsigned>(record->month) & 0x0F;
    date.year = static_cast<unsigned>(record->year - 1980) & 0x7F;
    FTIME time{};
    time.twosecs = static_cast<unsigned>(record->second / 2) & 0x1F;
    time.minutes = static_cast<unsigned>(record->minute) & 0x3F;
    time.hours = static_cast<unsigned>(record->hour) & 0x1F;
    info.fdateCreation = info.fdateLastAccess = info.fdateLastWrite = date;
    info.ftimeCreation = info.ftimeLastAccess = info.ftimeLastWrite = time;
    DosSetPathInfo(path.c_str(), FIL_STANDARD, &info, sizeof info, 0);
    return true;
}

std::uint32_t Camera::fromBigEndian32(std::uint32_t value) {
    return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) |
           (value >> 24);
}

std::uint32_t Camera::fromBigEndian16(std::uint16_t value) {
    return static_cast<std::uint32_t>(((value & 0xFF) << 8) | (value >> 8));
}
