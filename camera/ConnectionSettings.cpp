#include "ConnectionSettings.h"

#include <ostream>

// The position is the camera type number, so the order must follow the CameraType enumerators:
// index 4 is kodakDC210 and has to stay "Kodak DC210". Too few names would still compile and leave
// null pointers at the end.
const std::array<const char*, cameraTypeCount> cameraTypeNames = {
    "Agfa ePhoto", "Epson PhotoPC", "Kodak DC25",   "Kodak DC120",   "Kodak DC210",
    "Olympus",     "Sanyo VPC/DSC", "Sierra SD640", "Toshiba PDR-2",
};

namespace {

// A profile integer is 32 bits; a 16-bit field keeps the low half, as stored.
std::uint16_t low16(long value) {
    // For example 65537 becomes 1 and -1 becomes 65535; nothing is rejected.
    return static_cast<std::uint16_t>(value & 0xFFFF);
}
// The stored number is not reduced to 0 or 1: a stored 2 loads as 2, and save() writes 2 again.
std::int32_t flag(long value) {
    return static_cast<std::int32_t>(value);
}

} // namespace

// The in-class defaults are already in place when the body runs, so load() needs to assign only
// what it finds. A profile error leaves through the constructor, so no half-loaded record comes
// into being.
ConnectionSettings::ConnectionSettings(const IProfile& profileFile) : profile(profileFile) {
    load();
}

ConnectionSettings::~ConnectionSettings() = default;

SettingText& SettingText::operator=(std::string text) {
    std::lock_guard<std::mutex> hold(lock_);
    text_.swap(text);
    return *this;
}

std::string SettingText::text() const {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
}

std::ostream& operator<<(std::ostream& out, const SettingText& field) {
    return out << field.text();
}

// Takes no lock because only the constructor calls it, before another thread can reach the object.
// A reload of a live record would have to hold lock().
void ConnectionSettings::load() {
    // With no such application, as before the first save, every field keeps its default.
    if (!profile.containsApplication(connectionSettingsApplication))
        return;
    profile.setDefaultApplicationName(connectionSettingsApplication);
    // The first nine keys have been written by every release; a missing one raises the
    // profile error to the caller.
    comPort = low16(profile.integerWithKey("COM Port"));
    // Where long has 32 bits, a rate above 2147483647 is stored as a negative number, and this
    // cast restores it: 3000000000 is written as -1294967296 and read back as 3000000000.
    baudRate = static_cast<std::uint32_t>(profile.integerWithKey("BAUD Rate"));
    directory = profile.elementWithKey("Directory");
    deleteAfterTransfer = flag(profile.integerWithKey("Delete After Transfer"));
    overwriteDuplicates = flag(profile.integerWithKey("Overwrite Duplicates"));
    automaticallyConnect = flag(profile.integerWithKey("Automatically Connect"));
    timeout = low16(profile.integerWithKey("Timeout"));
    extendedBuffer = low16(profile.integerWithKey("Extended Buffer"));
    // The range is not checked here: a stored 12 loads as 12, and the camera thread refuses it
    // later because no driver row matches.
    cameraType = low16(profile.integerWithKey("Camera Type"));

    // Later groups are read only when their first key exists, so an older profile still loads.
    auto has = [this](const char* key) { return profile.containsKeyName(key); };
    if (has("Alternate Startup"))
        alternateStartup = flag(profile.integerWithKey("Alternate Startup"));
    if (has("Pause Between Commands"))
        pauseBetweenCommands = low16(profile.integerWithKey("Pause Between Commands"));
    // One key stands for the whole group. Once it exists the other six are read unconditionally,
    // so a profile that has it but lacks one of them raises the profile error. A new setting
    // therefore needs a test of its own rather than a place in this group.
    if (has("Keep Thumbnails")) {
        // The key is spelled KDG although the field says Kdc. The spelling must match the one in
        // save(), and changing it would orphan the values in existing profiles.
        convertKdcToJpg = flag(profile.integerWithKey("Convert KDG to JPG"));
        keepThumbnails = flag(profile.integerWithKey("Keep Thumbnails"));
        deleteFailedTransfers = flag(profile.integerWithKey("Delete Failed Transfers"));
        autoDownloadThumbnails = flag(profile.integerWithKey("Auto Download Thumbnails"));
        autoDownload4BitThumbnails = flag(profile.integerWithKey("Auto Download 4-bit Thumbnails"));
        autoDownload24BitThumbnails =
            flag(profile.integerWithKey("Auto Download 24-bit Thumbnails"));
        autoTransferImages = flag(profile.integerWithKey("Auto Transfer Images"));
    }
    if (has("Advanced COM Port")) {
        advancedComPort = flag(profile.integerWithKey("Advanced COM Port"));
        advancedComPortName = profile.elementWithKey("Advanced COM Port Name");
    }
    // Each script has a switch and a name stored separately, so a name survives while its switch
    // is 0.
    if (has("Script After Connecting")) {
        scriptAfterConnecting = flag(profile.integerWithKey("Script After Connecting"));
        scriptAfterConnectingName = profile.elementWithKey("Script After Connecting Name");
        scriptAfterTransfer = flag(profile.integerWithKey("Script After Transfer"));
        scriptAfterTransferName = profile.elementWithKey("Script After Transfer Name");
        scriptAfterDelete = flag(profile.integerWithKey("Script After Delete"));
        scriptAfterDeleteName = profile.elementWithKey("Script After Delete Name");
        scriptNoMoreImages = flag(profile.integerWithKey("Script No More Images"));
        scriptNoMoreImagesName = profile.elementWithKey("Script No More Images Name");
        scriptDisconnect = flag(profile.integerWithKey("Script Disconnect"));
        scriptDisconnectName = profile.elementWithKey("Script Disconnect Name");
    }
    if (has("Ignore Memory Card"))
        ignoreMemoryCard = flag(profile.integerWithKey("Ignore Memory Card"));
    if (has("Enable LCD Display"))
        enableLcdDisplay = flag(profile.integerWithKey("Enable LCD Display"));
    if (has("Control Mode DTR")) {
        controlModeDTR = low16(profile.integerWithKey("Control Mode DTR"));
        controlModeRTS = low16(profile.integerWithKey("Control Mode RTS"));
        enableCTS = flag(profile.integerWithKey("Enable CTS"));
        enableDSR = flag(profile.integerWithKey("Enable DSR"));
        enableDCD = flag(profile.integerWithKey("Enable DCD"));
        inputDSR = flag(profile.integerWithKey("Input DSR"));
        transmitFlowControl = flag(profile.integerWithKey("Transmit Flow Control"));
        receiveFlowControl = flag(profile.integerWithKey("Receive Flow Control"));
    }
}

void ConnectionSettings::save() {
    // The 40 keys reach the file together, in one replacement.
    IProfile::Batch batch(profile);
    profile.setDefaultApplicationName(connectionSettingsApplication);
    auto put = [this](const char* key, long value) {
        profile.addOrReplaceElementWithKey(key, value);
    };
    auto putText = [this](const char* key, const std::string& value) {
        profile.addOrReplaceElementWithKey(key, value);
    };
    put("COM Port", comPort);
    put("BAUD Rate", static_cast<long>(baudRate));
    putText("Directory", directory);
    put("Delete After Transfer", deleteAfterTransfer);
    put("Overwrite Duplicates", overwriteDuplicates);
    put("Automatically Connect", automaticallyConnect);
    put("Timeout", timeout);
    put("Extended Buffer", extendedBuffer);
    put("Camera Type", cameraType);
    put("Alternate Startup", alternateStartup);
    put("Pause Between Commands", pauseBetweenCommands);
    put("Convert KDG to JPG", convertKdcToJpg);
    put("Keep Thumbnails", keepThumbnails);
    put("Delete Failed Transfers", deleteFailedTransfers);
    put("Auto Download Thumbnails", autoDownloadThumbnails);
    put("Auto Download 4-bit Thumbnails", autoDownload4BitThumbnails);
    put("Auto Download 24-bit Thumbnails", autoDownload24BitThumbnails);
    put("Auto Transfer Images", autoTransferImages);
    put("Advanced COM Port", advancedComPort);
    putText("Advanced COM Port Name", advancedComPortName);
    put("Script After Connecting", scriptAfterConnecting);
    putText("Script After Connecting Name", scriptAfterConnectingName);
    put("Script After Transfer", scriptAfterTransfer);
    putText("Script After Transfer Name", scriptAfterTransferName);
    put("Script After Delete", scriptAfterDelete);
    putText("Script After Delete Name", scriptAfterDeleteName);
    put("Script No More Images", scriptNoMoreImages);
    putText("Script No More Images Name", scriptNoMoreImagesName);
    put("Script Disconnect", scriptDisconnect);
    putText("Script Disconnect Name", scriptDisconnectName);
    put("Ignore Memory Card", ignoreMemoryCard);
    put("Enable LCD Display", enableLcdDisplay);
    put("Control Mode DTR", controlModeDTR);
    put("Control Mode RTS", controlModeRTS);
    put("Enable CTS", enableCTS);
    put("Enable DSR", enableDSR);
    put("Enable DCD", enableDCD);
    put("Input DSR", inputDSR);
    put("Transmit Flow Control", transmitFlowControl);
    put("Receive Flow Control", receiveFlowControl);
    batch.commit();
}
