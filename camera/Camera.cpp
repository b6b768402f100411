/*
 * Holds the part of the camera base class that needs no serial port: the request window's setup
 * and teardown, neutral defaults for steps a driver may override, logging, and helpers for
 * decoding camera data and storing pictures. In a transfer, parseSize yields the byte count for
 * allocateData, and saveTransferFile consumes that buffer together with the handle from
 * openTransferFile. Log messages pass through log, which drops them once theMainWindow no longer
 * matches the stored window pointer.
 */
#include "Camera.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>

#include "ConnectionSettings.h"
#include "IFrameWindow.h"
#include "ImageRecord.h"
#include "MainWindowServices.h"

// The window pointer is stored first because the owner, the settings and the first log line are
// all reached through it. The camera type is copied, so a later change in the settings leaves this
// object's type as it was.
Camera::Camera(MainWindowServices* window) : IObjectWindow(), CommandHandlerBase() {
    mainWindow = window;
    setOwner(&mainWindow->frame());
    cameraType = mainWindow->settings().cameraType;
    purgeRequests = false;
    connected = false;
    cardOpen = false;
    // A type beyond the table is logged with an empty name instead of indexing past the end.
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

// Only records the state; leaveCamera calls closeCard only while this flag is set, so an override
// has to keep it up to date.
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

// False makes the dispatcher switch the port speed on connecting and return it to 9600 on leaving,
// instead of powering the camera up and down.
bool Camera::usesPowerSessions() {
    return false;
}

void Camera::log(const std::optional<std::string>& statusText,
                 const std::optional<std::string>& debugText) {
    // Compares the pointers without following the stored one, which may dangle by now.
    if (theMainWindow != mainWindow)
        return;
    // An empty string still counts as a status text, which is how the dispatcher's
    // log(std::string()) gets through with the debug log closed.
    if (statusText)
        mainWindow->log(statusText, debugText);
    else if (debugText && mainWindow->debugWindowOpen())
        mainWindow->log(std::nullopt, debugText);
}

bool Camera::setFileDate(const std::string& path, const ImageRecord* record) {
    FILESTATUS3 info{};
    // The query also fills in the sizes and attributes, so the set call below writes them back
    // unchanged. A file that cannot be queried is skipped.
    if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &info, sizeof info) != 0)
        return true;
    // FAT encoding: date day:5 month:4 (year-1980):7, time (seconds/2):5 minute:6 hour:5.
    FDATE date{};
    // 15 March 2001, 13:45:31 becomes day 15, month 3, year 21, hour 13, minute 45, twosecs 15,
    // which reads back as 30 seconds. Years outside 1980 to 2107 wrap in the seven bits.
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

// Swaps unconditionally, which suits a little-endian host: 0x12345678 becomes 0x78563412.
std::uint32_t Camera::fromBigEndian32(std::uint32_t value) {
    return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) |
           (value >> 24);
}

std::uint32_t Camera::fromBigEndian16(std::uint16_t value) {
    return static_cast<std::uint32_t>(((value & 0xFF) << 8) | (value >> 8));
}

std::string Camera::hex2(unsigned char byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// The buffers must not overlap: in place, the first store would destroy the red byte that the
// third one reads.
void Camera::copyRgbAsBgr(unsigned char* out, const unsigned char* in, std::size_t pixels) {
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        out[3 * pixel] = in[3 * pixel + 2];
        out[3 * pixel + 1] = in[3 * pixel + 1];
        out[3 * pixel + 2] = in[3 * pixel];
    }
}

std::string Camera::binary8(unsigned char byte) {
    std::string text;
    for (int bit = 7; bit >= 0; --bit)
        text += (byte >> bit) & 1 ? '1' : '0';
    return text;
}

std::optional<std::uint32_t> Camera::parseSize(const std::string& text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "12a" stops early, "-1" and " 1" do not parse, and
    // "4294967296" is out of range.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::unique_ptr<unsigned char[]> Camera::allocateData(std::uint32_t size) {
    std::unique_ptr<unsigned char[]> buffer;
    // Size 0 still gets one byte, so null always means refusal. The contents are uninitialised.
    if (size <= maxDataBytes)
        buffer.reset(new (std::nothrow) unsigned char[size != 0 ? size : 1]);
    return buffer;
}

bool Camera::isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // Taken as unsigned, so bytes from 0x80 up are not mistaken for control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

Camera::TransferFile Camera::openTransferFile(const std::string& path, HFILE& file) {
    ConnectionSettings& settings = mainWindow->settings();
    ULONG action = 0;
    const ULONG ifExists =
        settings.overwriteDuplicates ? OPEN_ACTION_REPLACE_IF_EXISTS : OPEN_ACTION_FAIL_IF_EXISTS;
    const APIRET rc =
        DosOpen(path.c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | ifExists,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_SEQUENTIAL |
                    OPEN_FLAGS_FAIL_ON_ERROR,
                nullptr);
    if (rc == 0) {
        transferFileOpened = true;
        return TransferFile::opened;
    }
    file = NULLHANDLE;
    const std::string code = "...ERROR: DosOpen() returned rc==" + std::to_string(rc);
    // The code alone does not tell an existing file from a device that would not open; the
    // file system does.
    FILESTATUS3 info{};
    // With overwriting on, an existing file is no obstacle in itself, so the result is then failed
    // even if the path exists.
    if (!settings.overwriteDuplicates &&
        DosQueryPathInfo(path.c_str(), FIL_STANDARD, &info, sizeof info) == 0) {
        log(std::string("Image file already exists."), code);
        return TransferFile::exists;
    }
    log(std::string("Unable to create the image file."), code);
    return TransferFile::failed;
}

bool Camera::saveTransferFile(HFILE& file, std::unique_ptr<unsigned char[]> buffer,
                              std::uint32_t size) {
    // Starts at 0, so a write that fails outright is caught by the same comparison as a short one.
    ULONG written = 0;
    DosWrite(file, buffer.get(), size, &written);
    buffer.reset();
    // Bytes still held in the handle reach the disk only at the close; a full disk found then
    // loses the picture as surely as a short write.
    const APIRET closeRc = DosClose(file);
    file = NULLHANDLE;
    if (written == size && closeRc == 0) {
        log(std::string("Finished transfering file."));
        return true;
    }
    if (written != size)
        log(std::string("Unable to save the file."), "...ERROR: wrote " + std::to_string(written) +
                                                         " of " + std::to_string(size) + " bytes");
    else
        log(std::string("Unable to save the file."),
            "...ERROR: DosClose() returned rc==" + std::to_string(closeRc));
    return false;
}
