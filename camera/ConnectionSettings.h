#pragma once

// The settings record: every user setting, held once by the main window for the program's life
// and stored in the application "Connection Settings" of "zotra.ini".

#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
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

// A text field of the settings record. The options notebook's OK replaces it on the main thread
// while the camera thread reads it, so it is only ever copied in or out whole, under a lock of
// its own.
class SettingText {
public:
    SettingText() = default;
    explicit SettingText(std::string text) : text_(std::move(text)) {}
    SettingText(const SettingText&) = delete;
    SettingText& operator=(const SettingText&) = delete;

    SettingText& operator=(std::string text);
    // A copy of the text as it is now.
    std::string text() const;
    operator std::string() const { return text(); }

    friend bool operator==(const SettingText& field, const std::string& text) {
        return field.text() == text;
    }
    // The directory is a plain prefix of a file name.
    friend std::string operator+(const SettingText& field, const std::string& text) {
        return field.text() + text;
    }
    friend std::string operator+(const std::string& text, const SettingText& field) {
        return text + field.text();
    }

private:
    mutable std::mutex lock_;
    std::string text_;
};
std::ostream& operator<<(std::ostream& out, const SettingText& field);

// Every field is read where it is used, by whichever thread uses it, and written by OK on the
// main thread: the integer fields are atomics and the text fields SettingText, so no access to
// the record races with another.
class ConnectionSettings {
public:
    explicit ConnectionSettings(const IProfile& profile);
    ~ConnectionSettings();
    ConnectionSettings(const ConnectionSettings&) = delete;
    ConnectionSettings& operator=(const ConnectionSettings&) = delete;

    // Writes all 40 stored keys; a failing write raises the profile error, uncaught here.
    void save();

    std::atomic<std::uint16_t> cameraType{kodakDC210};
    std::atomic<std::int32_t> advancedComPort{0};
    std::atomic<std::uint16_t> comPort{1};
    SettingText advancedComPortName{"\\dev\\com1"};
    std::atomic<std::uint32_t> baudRate{9600};
    std::atomic<std::uint16_t> extendedBuffer{0};
    std::atomic<std::uint16_t> timeout{3};
    std::atomic<std::uint16_t> pauseBetweenCommands{0};
    std::atomic<std::int32_t> ignoreMemoryCard{0};
    std::atomic<std::int32_t> convertKdcToJpg{1};
    std::atomic<std::int32_t> alternateStartup{0};
    std::atomic<std::int32_t> keepThumbnails{1};
    SettingText directory{".\\"};
    std::atomic<std::int32_t> deleteFailedTransfers{1};
    std::atomic<std::int32_t> automaticallyConnect{0};
    std::atomic<std::int32_t> autoDownloadThumbnails{1};
    std::atomic<std::int32_t> autoDownload4BitThumbnails{1};
    std::atomic<std::int32_t> autoDownload24BitThumbnails{1};
    std::atomic<std::int32_t> autoTransferImages{0};
    std::atomic<std::int32_t> overwriteDuplicates{1};
    std::atomic<std::int32_t> deleteAfterTransfer{1};
    std::array<std::atomic<std::int32_t>, 9> comPortAvailable{};
    std::atomic<std::int32_t> enableLcdDisplay{0};
    std::atomic<std::int32_t> scriptAfterConnecting{0};
    SettingText scriptAfterConnectingName;
    std::atomic<std::int32_t> scriptAfterTransfer{0};
    SettingText scriptAfterTransferName;
    std::atomic<std::int32_t> scriptAfterDelete{0};
    SettingText scriptAfterDeleteName;
    std::atomic<std::int32_t> scriptNoMoreImages{0};
    SettingText scriptNoMoreImagesName;
    std::atomic<std::int32_t> scriptDisconnect{0};
    SettingText scriptDisconnectName;
    std::atomic<std::uint16_t> controlModeDTR{1};
    std::atomic<std::uint16_t> controlModeRTS{1};
    std::atomic<std::int32_t> enableCTS{0};
    std::atomic<std::int32_t> enableDSR{0};
    std::atomic<std::int32_t> enableDCD{0};
    std::atomic<std::int32_t> inputDSR{0};
    std::atomic<std::int32_t> transmitFlowControl{0};
    std::atomic<std::int32_t> receiveFlowControl{0};
    IProfile profile;

private:
    void load();
};
