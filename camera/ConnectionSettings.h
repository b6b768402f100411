#pragma once

// The settings record: every user setting, held once by the main window for the program's life
// and stored in the application "Connection Settings" of "zotra.ini".

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "IProfile.h"

enum CameraType : std::uint16_t {
    agfaEPhoto = 0,
    epsonPhotoPC = 1,
    kodakDC25 = 2,
    kodakDC120 = 3,
    kodakDC210 = 4,
    olympus = 5,
    sanyoVPCDSC = 6,
    sierraSD640 = 7,
    toshibaPDR2 = 8,
};

inline constexpr std::size_t cameraTypeCount = 9;

// Display names indexed by camera type number; numbers above 8 have none.
extern const std::array<const char*, cameraTypeCount> cameraTypeNames;

// The profile application and keys, exactly as stored.
inline constexpr const char* connectionSettingsApplication = "Connection Settings";

class ConnectionSettings {
public:
    explicit ConnectionSettings(const IProfile& profile);
    ~ConnectionSettings();
    ConnectionSettings(const ConnectionSettings&) = delete;
    ConnectionSettings& operator=(const ConnectionSettings&) = delete;

    // Writes all 40 stored keys; a failing write raises the profile error, uncaught here.
    void save();

    // The options notebook's OK (main thread) writes fields while the camera thread reads them.
    // A writer holds lock(); the camera thread takes a text field through copyText(), so it
    // never sees a string half-assigned. Integer fields are single words read at their use.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> lock() const;
    std::string copyText(const std::string& field) const;

    std::uint16_t cameraType = kodakDC210;
    std::int32_t advancedComPort = 0;
    std::uint16_t comPort = 1;
    std::string advancedComPortName = "\\dev\\com1";
    std::uint32_t baudRate = 9600;
    std::uint16_t extendedBuffer = 0;
    std::uint16_t timeout = 3;
    std::uint16_t pauseBetweenCommands = 0;
    std::int32_t ignoreMemoryCard = 0;
    std::int32_t convertKdcToJpg = 1;
    std::int32_t alternateStartup = 0;
    std::int32_t keepThumbnails = 1;
    std::string directory = ".\\";
    std::int32_t deleteFailedTransfers = 1;
    std::int32_t automaticallyConnect = 0;
    std::int32_t autoDownloadThumbnails = 1;
    std::int32_t autoDownload4BitThumbnails = 1;
    std::int32_t autoDownload24BitThumbnails = 1;
    std::int32_t autoTransferImages = 0;
    std::int32_t overwriteDuplicates = 1;
    std::int32_t deleteAfterTransfer = 1;
    std::array<std::int32_t, 9> comPortAvailable{};
    std::int32_t enableLcdDisplay = 0;
    std::int32_t scriptAfterConnecting = 0;
    std::string scriptAfterConnectingName;
    std::int32_t scriptAfterTransfer = 0;
    std::string scriptAfterTransferName;
    std::int32_t scriptAfterDelete = 0;
    std::string scriptAfterDeleteName;
    std::int32_t scriptNoMoreImages = 0;
    std::string scriptNoMoreImagesName;
    std::int32_t scriptDisconnect = 0;
    std::string scriptDisconnectName;
    std::uint16_t controlModeDTR = 1;
    std::uint16_t controlModeRTS = 1;
    std::int32_t enableCTS = 0;
    std::int32_t enableDSR = 0;
    std::int32_t enableDCD = 0;
    std::int32_t inputDSR = 0;
    std::int32_t transmitFlowControl = 0;
    std::int32_t receiveFlowControl = 0;
    IProfile profile;

private:
    void load();

    mutable std::recursive_mutex guard;
};
